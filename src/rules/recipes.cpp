#include "rules/recipes.h"

#include "rules/catalogue.h"

#include <algorithm>
#include <cstdlib>

namespace {

using enum GatewayField;
using enum SearchKind;
using enum Submission;

// clang-format off
constexpr Search forward{ForwardSearch};
constexpr Search backward{BackwardSearch};
constexpr Search forwardCount(int n) { return {ForwardCount, n}; }
constexpr Search backwardCount(int n) { return {BackwardCount, n}; }

constexpr StartPosition origin{};
constexpr StartPosition at(GatewayField field, int offset = 0) { return {field, offset}; }

constexpr Criterion textareaTag{u"TEXTAREA"};
constexpr Criterion inputTag{u"INPUT"};
constexpr Criterion selectTag{u"SELECT"};
constexpr Criterion textareaOfClass(const char16_t* name) { return {u"TEXTAREA", name}; }
constexpr Criterion inputOfClass(const char16_t* name) { return {u"INPUT", name}; }

constexpr NumberPart digits(int from, int to) { return {u"", from, to}; }
constexpr NumberPart noPrefix{};

constexpr LocateStep mts[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputTag},
    {PrefixField, backward, at(PhoneField), selectTag},
    {CodeField, forwardCount(2), at(MessageField), inputTag},
    {SubmitControl, forward, at(CodeField), inputOfClass(u"aspbutton")},
};
// The code search starts at the phone field itself: a phone field of class "btext" is the code
// field too.
constexpr LocateStep beeline[] = {
    {MessageField, forward, origin, textareaOfClass(u"stext")},
    {PhoneField, backwardCount(4), at(MessageField), inputTag},
    {CodeField, backward, at(PhoneField), inputOfClass(u"btext")},
};
// The page order is code field, prefix list, phone field, message area.
constexpr LocateStep moscow[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputOfClass(u"textfield")},
    {PrefixField, backward, at(PhoneField), selectTag},
    {CodeField, backward, at(PrefixField), inputOfClass(u"textfield")},
    {SubmitControl, forward, at(MessageField), inputOfClass(u"submit")},
};
// Phone and code field look alike; the one nearer the message area is the code field.
constexpr LocateStep centre[] = {
    {MessageField, forward, origin, textareaOfClass(u"textarea")},
    {CodeField, backward, at(MessageField), inputOfClass(u"input")},
    {PhoneField, backward, at(CodeField, -1), inputOfClass(u"input")},
    {SubmitControl, forwardCount(2), at(MessageField), inputOfClass(u"submit")},
};
constexpr LocateStep northWest[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backwardCount(2), at(MessageField), inputTag},
    {PrefixField, backward, at(PhoneField), selectTag},
    {CodeField, forwardCount(3), at(MessageField), inputTag},
    {SubmitControl, forward, at(CodeField, 2), inputTag},
};
constexpr LocateStep northCaucasus[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputTag},
    {CodeField, forwardCount(3), at(MessageField), inputTag},
    {SubmitControl, forward, at(CodeField, 2), inputTag},
};
constexpr LocateStep volga[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputOfClass(u"textfield")},
    {PrefixField, backward, at(PhoneField), selectTag},
    {CodeField, forward, at(MessageField), inputOfClass(u"inputtext")},
    {SubmitControl, forwardCount(2), at(CodeField), inputOfClass(u"submit")},
};
// The prefix is a text field of the same class just before the phone field.
constexpr LocateStep urals[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputOfClass(u"form")},
    {PrefixField, backward, at(PhoneField, -1), inputOfClass(u"form")},
    {CodeField, forwardCount(2), at(MessageField), inputOfClass(u"form")},
    {SubmitControl, forward, at(CodeField, 1), inputTag},
};
constexpr LocateStep siberia[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputTag},
    {CodeField, forward, at(MessageField), inputTag},
    {SubmitControl, forwardCount(2), at(CodeField, 2), inputTag},
};
constexpr LocateStep farEast[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputTag},
    {CodeField, forwardCount(3), at(MessageField), inputTag},
    {SubmitControl, forward, at(CodeField, 2), inputTag},
};
constexpr LocateStep tele2[] = {
    {MessageField, forward, origin, textareaTag},
    {PhoneField, backward, at(MessageField), inputTag},
    {PrefixField, backward, at(PhoneField), selectTag},
    {CodeField, forward, at(MessageField), inputTag},
    {SubmitControl, forward, at(CodeField, 1), inputTag},
};

constexpr Recipe recipes[] = {
    {Operator::Mts, -1, mts, {u"7", 1, 3}, digits(4, 10), ClickSubmit},
    {Operator::Beeline, -1, beeline, noPrefix, digits(1, 10), PageScript, u"onSend()", u"JavaScript"},
    {Operator::Megafon, 0, moscow, {u"7", 1, 3}, digits(4, 10), ClickSubmit},
    {Operator::Megafon, 1, centre, noPrefix, {u"+7", 1, 10}, ClickSubmit},
    // The North-West prefix list is always set to 921, whatever the number starts with.
    {Operator::Megafon, 2, northWest, {u"921"}, digits(4, 10), ClickSubmit},
    {Operator::Megafon, 3, northCaucasus, noPrefix, digits(1, 10), ClickSubmit},
    {Operator::Megafon, 4, volga, {u"7", 1, 2}, digits(3, 10), ClickSubmit},
    {Operator::Megafon, 5, urals, digits(1, 3), digits(4, 10), ClickSubmit},
    // Siberia and the Far East take the number without its first three digits.
    {Operator::Megafon, 6, siberia, noPrefix, digits(4, 10), ClickSubmit},
    {Operator::Megafon, 7, farEast, noPrefix, digits(4, 10), ClickSubmit},
    {Operator::Tele2, -1, tele2, digits(1, 3), digits(4, 10), ClickSubmit},
};
// clang-format on

bool locates(const Recipe& recipe, GatewayField field)
{
    return std::ranges::any_of(recipe.steps,
                               [field](const LocateStep& step) { return step.target == field; });
}

QString numberPart(const NumberPart& part, const QString& tel)
{
    QString text = QString::fromUtf16(part.literal);
    if (part.from > 0)
        text += tel.mid(part.from - 1, part.to - part.from + 1);
    return text;
}

// Where a step's search starts, as locateFields computes it.
int startOf(const LocateStep& step, const GatewayFields& fields)
{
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

    std::optional<ElementNames> elementWithin(int position) override
    {
        std::optional<ElementNames> element = m_elements.elementWithin(position);
        if (element)
            last = *element;
        return element;
    }

    ElementNames last;

private:
    ElementCollection& m_elements;
};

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

const Recipe* findRecipe(int operatorIndex, int regionIndex)
{
    const bool megafon = operatorIndex == Operator::Megafon;
    for (const Recipe& recipe : recipes) {
        if (recipe.operatorIndex == operatorIndex &&
            (!megafon || recipe.regionIndex == regionIndex))
            return &recipe;
    }
    return nullptr;
}

std::optional<GatewayFields> locateFields(const Recipe& recipe, ElementCollection& elements)
{
    GatewayFields fields;
    for (const LocateStep& step : recipe.steps) {
        int start = step.start.offset;
        if (step.start.field) // always a field found by an earlier step of the same recipe
            start += fields[*step.start.field].value();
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
    LastReadElement reading(elements);
    GatewayFields fields;
    for (const LocateStep& step : recipe.steps) {
        const int start = startOf(step, fields);
        const std::optional<int> found =
            searchElements(reading, step.search, start, step.criterion);
        outcomes.append({start, found, found ? reading.last : ElementNames()});
        if (!found)
            return;
        fields[step.target] = *found;
    }
}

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
    return {};
}

QString describeStep(const LocateStep& step)
{
    const bool counts = step.search.kind == ForwardCount || step.search.kind == BackwardCount;
    const bool forwards = step.search.kind == ForwardSearch || step.search.kind == ForwardCount;
    QString element = QString::fromUtf16(step.criterion.tag);
    if (step.criterion.className)
        element += QStringLiteral(" of class ") + QString::fromUtf16(step.criterion.className);
    return QStringLiteral("the %1 %2 %3 from %4")
        .arg(ordinal(counts ? step.search.count : 1), element,
             forwards ? QStringLiteral("forward") : QStringLiteral("back"),
             startInWords(step.start));
}

QList<FieldValue> recipeValues(const Recipe& recipe, const QString& tel, const QString& message,
                               const QString& code)
{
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
