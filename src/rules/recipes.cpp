/*
 * Holds the built-in recipes that find a gateway page's form fields through chained element
 * searches. It also runs a recipe's steps against a document and turns a recipe into field values
 * and readable descriptions. A step may start from a field that an earlier step found, so step
 * order matters. locateFields and traceLocateSteps fill a GatewayFields as they go and stop at the
 * first step that finds nothing. recipeValues supplies values only for the fields that some step
 * locates.
 */
#include "rules/recipes.h"

#include "rules/catalogue.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace {

using enum GatewayField;
using enum SearchKind;
using enum FormSubmit;
using namespace Qt::StringLiterals;

// clang-format off
const Search forward{ForwardSearch};
const Search backward{BackwardSearch};
// A count search answers the n-th match counting start itself, so forwardCount(3) from the message
// area answers the third INPUT at or after it.
Search forwardCount(int n) { return {ForwardCount, n}; }
Search backwardCount(int n) { return {BackwardCount, n}; }

// No field and offset 0: the search begins at position 0, the top of the page.
const StartPosition origin{};
// The offset is added to the field's found position, so at(CodeField, 2) starts two elements past
// the code field and at(CodeField, -1) one before it.
StartPosition at(GatewayField field, int offset = 0) { return {field, offset}; }

// With no class given, any element with the tag matches, whatever its class.
const Criterion textareaTag{u"TEXTAREA"_s, std::nullopt};
const Criterion inputTag{u"INPUT"_s, std::nullopt};
const Criterion selectTag{u"SELECT"_s, std::nullopt};
Criterion textareaOfClass(const QString& name) { return {u"TEXTAREA"_s, name}; }
Criterion inputOfClass(const QString& name) { return {u"INPUT"_s, name}; }

// Characters from and to of the ten-digit number, counted from 1 and inclusive, with no literal
// before them.
NumberPart digits(int from, int to) { return {{}, from, to}; }
const NumberPart noPrefix{};

// Every recipe built here except beeline's sends its form by clicking the located submit control.
// The last member, left empty, names no page function.
Recipe click(QList<LocateStep> steps, NumberPart prefix, NumberPart phone)
{
    return {std::move(steps), std::move(prefix), std::move(phone), ClickSubmit, {}};
}

// Keyed by gateway name and built once by builtInRecipe. Within each recipe, a step's start names
// only fields that steps above it locate.
QHash<QString, Recipe> makeBuiltInRecipes()
{
    return {
        {u"mts"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputTag, {}},
            {PrefixField, backward, at(PhoneField), selectTag, {}},
            {CodeField, forwardCount(2), at(MessageField), inputTag, {}},
            {SubmitControl, forward, at(CodeField), inputOfClass(u"aspbutton"_s), {}},
        }, {u"7"_s, 1, 3}, digits(4, 10))},
        // The code search starts at the phone field itself: a phone field of class "btext" is the
        // code field too. The page's own function sends the form.
        {u"beeline"_s, {{
            {MessageField, forward, origin, textareaOfClass(u"stext"_s), {}},
            {PhoneField, backwardCount(4), at(MessageField), inputTag, {}},
            {CodeField, backward, at(PhoneField), inputOfClass(u"btext"_s), {}},
        }, noPrefix, digits(1, 10), PageFunction, u"onSend"_s}},
        // The page order is code field, prefix list, phone field, message area.
        {u"megafon-moscow"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputOfClass(u"textfield"_s), {}},
            {PrefixField, backward, at(PhoneField), selectTag, {}},
            {CodeField, backward, at(PrefixField), inputOfClass(u"textfield"_s), {}},
            {SubmitControl, forward, at(MessageField), inputOfClass(u"submit"_s), {}},
        }, {u"7"_s, 1, 3}, digits(4, 10))},
        // Phone and code field look alike; the one nearer the message area is the code field.
        {u"megafon-centre"_s, click({
            {MessageField, forward, origin, textareaOfClass(u"textarea"_s), {}},
            {CodeField, backward, at(MessageField), inputOfClass(u"input"_s), {}},
            {PhoneField, backward, at(CodeField, -1), inputOfClass(u"input"_s), {}},
            {SubmitControl, forwardCount(2), at(MessageField), inputOfClass(u"submit"_s), {}},
        }, noPrefix, {u"+7"_s, 1, 10})},
        // The North-West prefix list is always set to 921, whatever the number starts with.
        {u"megafon-northwest"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backwardCount(2), at(MessageField), inputTag, {}},
            {PrefixField, backward, at(PhoneField), selectTag, {}},
            {CodeField, forwardCount(3), at(MessageField), inputTag, {}},
            {SubmitControl, forward, at(CodeField, 2), inputTag, {}},
        }, {u"921"_s, 0, 0}, digits(4, 10))},
        {u"megafon-caucasus"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputTag, {}},
            {CodeField, forwardCount(3), at(MessageField), inputTag, {}},
            {SubmitControl, forward, at(CodeField, 2), inputTag, {}},
        }, noPrefix, digits(1, 10))},
        {u"megafon-volga"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputOfClass(u"textfield"_s), {}},
            {PrefixField, backward, at(PhoneField), selectTag, {}},
            {CodeField, forward, at(MessageField), inputOfClass(u"inputtext"_s), {}},
            {SubmitControl, forwardCount(2), at(CodeField), inputOfClass(u"submit"_s), {}},
        }, {u"7"_s, 1, 2}, digits(3, 10))},
        // The prefix is a text field of the same class just before the phone field.
        {u"megafon-ural"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputOfClass(u"form"_s), {}},
            {PrefixField, backward, at(PhoneField, -1), inputOfClass(u"form"_s), {}},
            {CodeField, forwardCount(2), at(MessageField), inputOfClass(u"form"_s), {}},
            {SubmitControl, forward, at(CodeField, 1), inputTag, {}},
        }, digits(1, 3), digits(4, 10))},
        // Siberia and the Far East take the number without its first three digits.
        {u"megafon-siberia"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputTag, {}},
            {CodeField, forward, at(MessageField), inputTag, {}},
            {SubmitControl, forwardCount(2), at(CodeField, 2), inputTag, {}},
        }, noPrefix, digits(4, 10))},
        {u"megafon-fareast"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputTag, {}},
            {CodeField, forwardCount(3), at(MessageField), inputTag, {}},
            {SubmitControl, forward, at(CodeField, 2), inputTag, {}},
        }, noPrefix, digits(4, 10))},
        {u"tele2"_s, click({
            {MessageField, forward, origin, textareaTag, {}},
            {PhoneField, backward, at(MessageField), inputTag, {}},
            {PrefixField, backward, at(PhoneField), selectTag, {}},
            {CodeField, forward, at(MessageField), inputTag, {}},
            {SubmitControl, forward, at(CodeField, 1), inputTag, {}},
        }, digits(1, 3), digits(4, 10))},
    };
}
// clang-format on

bool locates(const Recipe& recipe, GatewayField field)
{
    // Whether some step of the recipe has the field as its target; recipeValues fills only such
    // fields.
    return std::ranges::any_of(recipe.steps,
                               [field](const LocateStep& step) { return step.target == field; });
}

QString numberPart(const NumberPart& part, const QString& tel)
{
    QString text = part.literal;
    // For "9161234567", the part {"7", 1, 3} gives "7916" and digits(4, 10) gives "1234567". A
    // from of 0 leaves only the literal, as with North-West's "921", and noPrefix gives its
    // literal alone.
    if (part.from > 0)
        text += tel.mid(part.from - 1, part.to - part.from + 1);
    return text;
}

// Where a step's search starts, as locateFields computes it.
int startOf(const LocateStep& step, const GatewayFields& fields)
{
    // Computed the same way as the start in locateFields, so a trace reports the start the real
    // search used.
    int start = step.start.offset;
    if (step.start.field) // always a field found by an earlier step of the same recipe
        start += fields[*step.start.field].value();
    return start;
}

// The collection as a search reads it, keeping the element read last: a search that finds an
// element has read it last, so its names come without asking the page again.
class LastReadElement : public ElementCollection
{
public:
    explicit LastReadElement(ElementCollection& elements) : m_elements(elements) {}

    // Passes every call through and copies only elements actually found, so a read past the end
    // leaves last as it was.
    std::optional<ElementNames> elementWithin(int position) override
    {
        std::optional<ElementNames> element = m_elements.elementWithin(position);
        if (element)
            last = *element;
        return element;
    }

    // After a search that succeeds, this holds the found element, because searchElements returns
    // straight after reading it.
    ElementNames last;

private:
    ElementCollection& m_elements;
};

// 1 reads "first"; other numbers get an English suffix. 2 gives "2nd", 12 gives "12th" and 22
// gives "22nd", since 11 to 13 take "th" whatever their last digit.
QString ordinal(int n)
{
    if (n == 1)
        return QStringLiteral("first");
    const int lastTwo = n % 100;
    const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th"
                         : n % 10 == 1                  ? "st"
                         : n % 10 == 2                  ? "nd"
                         : n % 10 == 3                  ? "rd"
                                                        : "th";
    return QString::number(n) + QLatin1String(suffix);
}

// With no field, offset 0 reads as the top of the page and any other offset as a bare position.
// With a field, at(CodeField, -1) reads "1 before the code field".
QString startInWords(const StartPosition& start)
{
    if (!start.field)
        return start.offset == 0 ? QStringLiteral("the top of the page")
                                 : QStringLiteral("position %1").arg(start.offset);
    const QString field = QStringLiteral("the ") + fieldName(*start.field);
    if (start.offset == 0)
        return field;
    return QStringLiteral("%1 %2 %3")
        .arg(std::abs(start.offset))
        .arg(start.offset > 0 ? u"past" : u"before", field);
}

} // namespace

Recipe builtInRecipe(const QString& gatewayName)
{
    // Built on the first call. A name with no entry gives a default-constructed Recipe.
    static const QHash<QString, Recipe> recipes = makeBuiltInRecipes();
    return recipes.value(gatewayName);
}

const Recipe* findRecipe(int operatorIndex, int regionIndex)
{
    // Null when findGateway finds no gateway for this operator and region; otherwise it points to
    // that gateway's own recipe.
    const Gateway* gateway = findGateway(operatorIndex, regionIndex);
    return gateway ? &gateway->recipe : nullptr;
}

std::optional<GatewayFields> locateFields(const Recipe& recipe, ElementCollection& elements)
{
    GatewayFields fields;
    // Steps run in recipe order. A step that finds nothing fails the whole recipe, since later
    // steps may start from its field.
    for (const LocateStep& step : recipe.steps) {
        int start = step.start.offset;
        if (step.start.field) // always a field found by an earlier step of the same recipe
            start += fields[*step.start.field].value();
        // For mts, if the message area is found at 12, the phone search goes back from 12 for an
        // INPUT. The code search then answers the second INPUT forward from 12.
        const std::optional<int> found =
            searchElements(elements, step.search, start, step.criterion);
        if (!found)
            return std::nullopt;
        fields[step.target] = *found;
    }
    return fields;
}

void traceLocateSteps(const Recipe& recipe, ElementCollection& elements,
                      QList<StepOutcome>& outcomes)
{
    // Wrapped so that each found element's names come from the read that found it, with no second
    // request to a page that may have changed since.
    LastReadElement reading(elements);
    GatewayFields fields;
    for (const LocateStep& step : recipe.steps) {
        const int start = startOf(step, fields);
        const std::optional<int> found =
            searchElements(reading, step.search, start, step.criterion);
        // One outcome for each step tried: its start, the found position or none, and the
        // element's names or empty ones. A failing step is recorded before the trace stops.
        outcomes.append({start, found, found ? reading.last : ElementNames()});
        if (!found)
            return;
        fields[step.target] = *found;
    }
}

// Lower-case words that describeStep and startInWords use inside their sentences.
QString fieldName(GatewayField field)
{
    switch (field) {
    case PrefixField:
        return QStringLiteral("prefix field");
    case PhoneField:
        return QStringLiteral("phone field");
    case MessageField:
        return QStringLiteral("message field");
    case CodeField:
        return QStringLiteral("code field");
    case SubmitControl:
        return QStringLiteral("submit control");
    }
    // Reached only for a value outside the five enumerators.
    return {};
}

QString describeStep(const LocateStep& step)
{
    // For mts's code step this gives "the 2nd INPUT forward from the message field". For its
    // submit step it gives "the first INPUT of class aspbutton forward from the code field".
    const bool counts = step.search.kind == ForwardCount || step.search.kind == BackwardCount;
    const bool forwards = step.search.kind == ForwardSearch || step.search.kind == ForwardCount;
    QString element = step.criterion.tag;
    if (step.criterion.className)
        element += QStringLiteral(" of class ") + *step.criterion.className;
    return QStringLiteral("the %1 %2 %3 from %4")
        .arg(ordinal(counts ? step.search.count : 1), element,
             forwards ? QStringLiteral("forward") : QStringLiteral("back"),
             startInWords(step.start));
}

QList<FieldValue> recipeValues(const Recipe& recipe, const QString& tel, const QString& message,
                               const QString& code)
{
    // The values go in the order prefix, phone, message, code; SubmitControl gets no value. A
    // field that no step locates is left out, so beeline, which locates no prefix field, gets
    // three values.
    const FieldValue inOrder[] = {
        {PrefixField, numberPart(recipe.prefix, tel)},
        {PhoneField, numberPart(recipe.phone, tel)},
        {MessageField, message},
        {CodeField, code},
    };
    QList<FieldValue> values;
    for (const FieldValue& value : inOrder) {
        if (locates(recipe, value.field))
            values.append(value);
    }
    return values;
}
