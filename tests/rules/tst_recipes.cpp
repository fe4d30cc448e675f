/*
 * Tests the locating recipes against a fake page held in memory. parseLayout turns a short text
 * notation into the page's elements and the field positions the recipe should find. FakeDocument
 * serves those elements one read at a time and can swap them or throw part way through. describe
 * prints found positions as a string, so expected and actual compare as text. The slots cover text
 * normalization, single searches, whole recipes through locateFields and traceLocateSteps, the
 * wording of steps, keys with no recipe, and the values each recipe writes.
 */
#include "rules/catalogue.h"
#include "rules/elementsearch.h"
#include "rules/recipes.h"

#include <QTest>

#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// A letter's index is used as the field's slot in GatewayFields::positions and as
// int(FieldValue::field), so the letters must stay in that order: "@N" sets slot 1.
constexpr char fieldMarks[] = "PNMCS"; // prefix, phone number, message, code, submit

// A page written as "tag.class" items separated by '|'. "@X" after an item marks it as the field
// the recipe should find there (see fieldMarks).
struct Layout
{
    QList<ElementNames> elements;
    // Slots are filled only for marked items; the rest stay empty.
    GatewayFields expected;
};

Layout parseLayout(const QString& text)
{
    Layout layout;
    // Without this, split would give one empty item and so an element with an empty tag.
    if (text.isEmpty())
        return layout;
    for (const QString& item : text.split(u'|')) {
        const QStringList marks = item.split(u'@');
        // An item may carry several marks: "input.btext@N@C" sets both the phone and code slots to
        // the same position.
        for (const QString& mark : marks.mid(1)) {
            // Only the first character of each mark is looked up in fieldMarks.
            const int field = int(std::string_view(fieldMarks).find(mark.toLatin1().at(0)));
            // The size before the append is this item's own index.
            layout.expected.positions[field] = int(layout.elements.size());
        }
        const qsizetype dot = marks[0].indexOf(u'.');
        // With no dot, left(-1) keeps the whole item as the tag and the class is empty. Only the
        // first dot splits, so "input.submit big" gives tag input and class "submit big".
        layout.elements.append({marks[0].left(dot), dot < 0 ? QString() : marks[0].mid(dot + 1)});
    }
    return layout;
}

// Prints the set slots in mark order, such as "P0 N1 M2 C4 S5", or "nothing" when no fields were
// found, so a failed comparison shows every position at once.
QString describe(const std::optional<GatewayFields>& fields)
{
    if (!fields)
        return u"nothing"_s;
    QStringList parts;
    // Five: one slot per letter of fieldMarks.
    for (int i = 0; i < 5; ++i) {
        if (fields->positions[i])
            parts << u"%1%2"_s.arg(QChar::fromLatin1(fieldMarks[i])).arg(*fields->positions[i]);
    }
    return parts.join(u' ');
}

// A document in memory that can change its elements or fail after a given number of element
// reads, as a live page can. Asking for a position below 0 is a fault of the search.
class FakeDocument : public ElementCollection
{
public:
    explicit FakeDocument(QList<ElementNames> elements) : m_elements(std::move(elements)) {}

    // The swap happens right after the read that brings the count to reads, so that read still
    // returns the old element.
    void changeAfter(int reads, QList<ElementNames> elements)
    {
        m_changeAt = reads;
        m_replacement = std::move(elements);
    }
    // Throws on the first call made once that many reads have been counted, whether or not the
    // position is in range: failAt(4) throws on the call after four counted reads.
    void failAt(int read) { m_failAt = read; }

    std::optional<ElementNames> elementWithin(int position) override
    {
        // Checked first, so a search that ever asks below 0 fails the test even where it would
        // have found nothing.
        if (position < 0)
            throw std::logic_error("asked for a position below 0");
        if (reads == m_failAt)
            throw std::runtime_error("document gone");
        // A position past the end gives no element and does not count as a read.
        if (position >= m_elements.size())
            return std::nullopt;
        const ElementNames names = m_elements[position];
        // The -1 defaults never match, as reads starts at 0 and only rises.
        if (++reads == m_changeAt)
            m_elements = m_replacement;
        return names;
    }

    // Public so liveDocument can check that the search read past the change.
    int reads = 0;

private:
    QList<ElementNames> m_elements;
    QList<ElementNames> m_replacement;
    int m_changeAt = -1;
    int m_failAt = -1;
};

} // namespace

class RecipesTest : public QObject
{
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void search_data();
    void search();
    void locate_data();
    void locate();
    void liveDocument_data();
    void liveDocument();
    void documentErrorPropagates();
    void trace_agreesWithLocate_data() { locate_data(); }
    void trace_agreesWithLocate();
    void trace_endsAtFirstFailingStep_data();
    void trace_endsAtFirstFailingStep();
    void trace_keepsOutcomesBeforeDocumentError();
    void stepsInWords_data();
    void stepsInWords();
    void keysWithoutRecipe_data();
    void keysWithoutRecipe();
    void values_data();
    void values();
};

void RecipesTest::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("lower case") << u"input"_s << u"INPUT"_s;
    // Spaces are removed everywhere, not just trimmed, and letters are upper-cased.
    QTest::newRow("spaces inside and around") << u" Text Area "_s << u"TEXTAREA"_s;
    QTest::newRow("only spaces") << u"   "_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tab and no-break space stay") << u"a\tb\u00A0c"_s << u"A\tB\u00A0C"_s;
    // Cyrillic letters are upper-cased too, except ё, which stays as it is.
    QTest::newRow("Cyrillic, yo unchanged") << u"ёлка Кнопка"_s << u"ёЛКАКНОПКА"_s;
    // A character the code page cannot hold becomes '?'.
    QTest::newRow("outside code page 1251") << u"a\u4E2Db"_s << u"A?B"_s;
}

void RecipesTest::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(NormalizeDomText(text), normalized);
}

void RecipesTest::search_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<SearchKind>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("className"); // empty: any class
    QTest::addColumn<int>("found");         // -1: nothing

    using enum SearchKind;
    const auto row = [](const char* name, const QString& layout, SearchKind kind, int count,
                        int start, const QString& className, int found) {
        QTest::newRow(name) << layout << kind << count << start << className << found;
    };
    // All rows look for INPUT.
    row("forward examines its start", u"input|textarea|input"_s, ForwardSearch, 1, 0, {}, 0);
    row("forward skips other tags", u"textarea|select|input"_s, ForwardSearch, 1, 0, {}, 2);
    row("backward examines its start", u"input|textarea|input"_s, BackwardSearch, 1, 2, {}, 2);
    row("backward from the first element", u"textarea|input"_s, BackwardSearch, 1, 0, {}, -1);
    // A count wants the nth match counting from the start: from 1 over input|textarea|input|input
    // the matches are at 2 and 3, so the 2nd is at 3.
    row("forward count", u"input|textarea|input|input"_s, ForwardCount, 2, 1, {}, 3);
    row("forward count runs out", u"input|textarea|input|input"_s, ForwardCount, 3, 1, {}, -1);
    // Backward from 3 the matches are at 3, 1 and 0, so the 3rd is at 0.
    row("backward count", u"input|input|select|input"_s, BackwardCount, 3, 3, {}, 0);
    row("backward count runs out", u"input|select|input"_s, BackwardCount, 3, 2, {}, -1);
    // A start outside the page finds nothing. From below 0 FakeDocument would throw, so these rows
    // also show such a start is never read.
    row("forward from the end", u"input|input"_s, ForwardSearch, 1, 2, {}, -1);
    row("forward from below 0", u"input|input"_s, ForwardSearch, 1, -1, {}, -1);
    row("backward from past the end", u"input|input"_s, BackwardSearch, 1, 2, {}, -1);
    row("backward from below 0", u"input|input"_s, BackwardSearch, 1, -1, {}, -1);
    row("tag with spaces and in mixed case", u"textarea|i nPut "_s, ForwardSearch, 1, 0, {}, 1);
    row("any class without a class literal", u"input.aspbutton"_s, ForwardSearch, 1, 0, {}, 0);
    row("class required", u"input|input.submit"_s, ForwardSearch, 1, 0, u"submit"_s, 1);
    // The class attribute is normalized like the tag before it is compared with the wanted class.
    row("class with spaces and in mixed case", u"input.x|input. Sub Mit "_s, ForwardSearch, 1, 0,
        u"submit"_s, 1);
    // The whole attribute must equal the class, and "submit big" is not "submit".
    row("a second class does not match", u"input.submit big|input.submit"_s, ForwardSearch, 1, 0,
        u"submit"_s, 1);
    row("the class of another tag does not count", u"textarea.submit|input.submit"_s, ForwardSearch,
        1, 0, u"submit"_s, 1);
    // Only elements that match both tag and class advance the count, so the 2nd INPUT.submit from
    // 0 is at 3.
    row("count counts only matches", u"input|input.submit|input|input.submit"_s, ForwardCount, 2, 0,
        u"submit"_s, 3);
}

void RecipesTest::search()
{
    QFETCH(QString, layout);
    QFETCH(SearchKind, kind);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, className);
    QFETCH(int, found);

    FakeDocument document(parseLayout(layout).elements);
    // An empty class column means no class condition at all.
    const Criterion criterion{u"INPUT"_s, className.isEmpty() ? std::nullopt
                                                              : std::optional<QString>(className)};
    // A missing result is shown as -1 to match the found column.
    QCOMPARE(searchElements(document, {kind, count}, start, criterion).value_or(-1), found);
}

void RecipesTest::locate_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("found"); // the marks of the layout are the expected fields

    const auto found = [](const char* name, int op, int region, const QString& layout) {
        QTest::newRow(name) << op << region << layout << true;
    };
    const auto nothing = [](const char* name, int op, int region, const QString& layout) {
        QTest::newRow(name) << op << region << layout << false;
    };
    using namespace Operator;
    // clang-format off
    found("MTS", Mts, -1,
          u"input.search|select@P|input|input@N|textarea@M|input|input@C|input.other|input.aspbutton@S"_s);
    // The MTS steps on this page: message textarea at 2; phone, the first INPUT back from 2, at 1;
    // prefix, the SELECT back from 1, at 0; code, the 2nd INPUT forward from 2, at 4; submit, the
    // INPUT.aspbutton forward from 4, at 5. A region is passed, and the MTS recipe is still found.
    found("MTS, region ignored", Mts, 5, u"select@P|input@N|textarea@M|input|input@C|input.aspbutton@S"_s);
    // The BeeLine phone is the 4th INPUT back from the message at 7, counting 6, 5, 4, 3, so it is
    // at 3. The code search starts at the phone field and, since 3 and 2 lack class btext, stops
    // at the INPUT.btext at 1.
    found("BeeLine", Beeline, -1,
          u"textarea|input.btext@C|input|input@N|input|input|input|textarea.stext@M"_s);
    found("BeeLine, phone field of class btext is the code field too", Beeline, -1,
          u"input.btext|input.btext@N@C|input|input|input|textarea.stext@M"_s);
    found("Moscow: code, prefix, phone, message", Megafon, 0,
          u"input.textfield|input.textfield@C|select@P|input.textfield@N|input|textarea@M|input.submit big|input|input.submit@S"_s);
    found("Centre: the code field is nearer the message", Megafon, 1,
          u"textarea|input.input|input.input@N|input|input.input@C|textarea.textarea@M|input.submit|input.submit@S"_s);
    // The North-West submit is the first INPUT from 2 past the code field. With the code at 6 the
    // search starts at the div at 8 and stops at 9; the INPUT at 7 is never examined.
    found("North-West: Code + 1 is not examined", Megafon, 2,
          u"select@P|input@N|input|textarea@M|input|input|input@C|input|div|input@S"_s);
    found("North Caucasus", Megafon, 3, u"input|input@N|textarea@M|input|input|input@C|input|input@S"_s);
    found("Volga", Megafon, 4,
          u"select@P|input.textfield@N|input|textarea@M|input|input.inputtext@C|input.submit|input.submit@S"_s);
    // The Urals prefix is at Phone - 1: with the phone at 1 that is 0. A phone at 0 leaves nothing
    // before it, as a row below shows.
    found("Urals: the prefix is the field before the phone", Megafon, 5,
          u"input.form@P|input.form@N|textarea@M|input.form|input.form@C|input@S"_s);
    found("Siberia", Megafon, 6, u"input@N|textarea@M|input@C|input|input|input@S"_s);
    found("Far East", Megafon, 7, u"input@N|textarea@M|input|input|input@C|input|input@S"_s);
    // The submit search starts at code + 1 and examines that element itself: the code is at 5, the
    // submit at 6.
    found("TELE2: Code + 1 is examined", Tele2, -1,
          u"select|input|select@P|input@N|textarea@M|input@C|input@S"_s);
    // Tags and classes are normalized before matching, so case and spaces on the page do not
    // matter.
    found("names in other case and with spaces", Mts, -1,
          u"Select@P|i nput@N| TextArea @M|Input|INPUT@C|input. AspButton @S"_s);

    // MTS looks for the phone back from the message; with the textarea at 0, the first INPUT back
    // from 0 finds nothing.
    nothing("message area first: no phone before it", Mts, -1,
            u"textarea|input|input|input|input.aspbutton"_s);
    // Message 2, phone 1 and prefix 0 are found, but only one INPUT follows the message where the
    // code needs the 2nd.
    nothing("forward count runs out", Mts, -1, u"select|input|textarea|input"_s);
    nothing("BeeLine message area without its class", Beeline, -1, u"input|input|input|input|textarea"_s);
    // Class "btext x" is not btext, so the search back from the phone at 1 finds no code field.
    nothing("BeeLine code field of two classes", Beeline, -1,
            u"input.btext x|input|input|input|input|textarea.stext"_s);
    nothing("Code + 2 past the end", Megafon, 3, u"input|textarea|input|input|input|input"_s);
    // Siberia: the code is at 2, so the submit count starts at 4 and meets only one INPUT where it
    // needs two.
    nothing("Siberia submit count runs out", Megafon, 6, u"input|textarea|input|input|input"_s);
    // The code is found at 0, so the phone search would start at -1; it finds nothing, and
    // FakeDocument is never asked for -1.
    nothing("Centre: Code - 1 below 0", Megafon, 1, u"input.input|textarea.textarea|input.submit|input.submit"_s);
    nothing("Urals: Phone - 1 below 0", Megafon, 5, u"input.form|textarea|input.form|input.form|input"_s);
    // An empty page fails at the very first step.
    nothing("empty document", Tele2, -1, QString());
    // clang-format on
}

void RecipesTest::locate()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, layout);
    QFETCH(bool, found);

    const Layout page = parseLayout(layout);
    const Recipe* recipe = findRecipe(op, region);
    // Every row uses a key that has a recipe; a null one fails here rather than being dereferenced
    // below.
    QVERIFY(recipe);
    FakeDocument document(page.elements);
    const std::optional<GatewayFields> fields = locateFields(*recipe, document);
    QCOMPARE(describe(fields), found ? describe(page.expected) : u"nothing"_s);
}

void RecipesTest::liveDocument_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("after"); // marked as in locate(); no marks: nothing found

    // Positions read: message 0, 1, 2; phone 2, 1; prefix 1, 0; then the code count reads 2 and
    // finds the page cut short.
    QTest::newRow("page shrinks during the code count")
        << int(Operator::Mts) << -1 << u"select|input|textarea|input|input|input.aspbutton"_s << 8
        << u"select|input|textarea|input"_s;
    // Positions read: message 0..4, phone 4..0; then the phone field's class changes, and the
    // code search, starting at the phone field, reads it again.
    QTest::newRow("an element is read again, not remembered")
        << int(Operator::Beeline) << -1 << u"input|input|input|input|textarea.stext"_s << 10
        << u"input.btext@N@C|input|input|input|textarea.stext@M"_s;
}

void RecipesTest::liveDocument()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, before);
    QFETCH(int, reads);
    QFETCH(QString, after);

    const Layout changed = parseLayout(after);
    FakeDocument document(parseLayout(before).elements);
    // The page is swapped mid-search, after the given number of element reads.
    document.changeAfter(reads, changed.elements);
    const std::optional<GatewayFields> fields = locateFields(*findRecipe(op, region), document);
    // A replacement layout with no marks means the recipe should find nothing on it.
    const bool marked = after.contains(u'@');
    QCOMPARE(describe(fields), marked ? describe(changed.expected) : u"nothing"_s);
    // More reads than the swap point shows the search really ran on the changed page.
    QVERIFY(document.reads > reads);
}

void RecipesTest::documentErrorPropagates()
{
    FakeDocument document(
        parseLayout(u"select|input|textarea|input|input|input.aspbutton"_s).elements);
    // Four reads succeed and the fifth throws; locateFields must let the error out rather than
    // report nothing.
    document.failAt(4);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             locateFields(*findRecipe(Operator::Mts, -1), document));
}

// The trace runs the same steps: its found positions are the fields locateFields finds, each with
// the names of the element at that position.
void RecipesTest::trace_agreesWithLocate()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, layout);

    const Layout page = parseLayout(layout);
    const Recipe& recipe = *findRecipe(op, region);
    FakeDocument document(page.elements);
    QList<StepOutcome> outcomes;
    traceLocateSteps(recipe, document, outcomes);
    // Even a failing recipe records its first step.
    QVERIFY(!outcomes.isEmpty());
    // There is one outcome per step at most, since the trace stops at the first step that finds
    // nothing.
    QVERIFY(outcomes.size() <= qsizetype(recipe.steps.size()));

    // The last outcome decides: any failure ends the trace, so the earlier outcomes all found
    // something.
    const bool allFound = bool(outcomes.last().found);
    if (allFound) // otherwise the trace ends at the step that found nothing
        QCOMPARE(outcomes.size(), qsizetype(recipe.steps.size()));
    GatewayFields traced;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const StepOutcome& outcome = outcomes[i];
        if (!outcome.found) {
            QCOMPARE(i, outcomes.size() - 1);
            break;
        }
        // Each outcome holds the element's names as the document gave them, before normalization.
        QCOMPARE(outcome.element.tagName, page.elements[*outcome.found].tagName);
        QCOMPARE(outcome.element.className, page.elements[*outcome.found].className);
        // Rebuilds the fields from the trace by each step's target, to compare with what
        // locateFields returns.
        traced[recipe.steps[i].target] = outcome.found;
    }
    FakeDocument again(page.elements);
    const std::optional<GatewayFields> located = locateFields(recipe, again);
    QCOMPARE(describe(allFound ? std::optional(traced) : std::nullopt), describe(located));
}

void RecipesTest::trace_endsAtFirstFailingStep_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("failingStep"); // 1-based
    QTest::addColumn<int>("start");       // where that step's search started

    using namespace Operator;
    // clang-format off
    QTest::newRow("empty document: the first step") << int(Tele2) << -1 << QString() << 1 << 0;
    QTest::newRow("no phone before the message area") << int(Mts) << -1
        << u"textarea|input|input|input|input.aspbutton"_s << 2 << 0;
    // The MTS code step starts at the message, position 2, as the 2nd INPUT forward from the
    // message field.
    QTest::newRow("forward count runs out") << int(Mts) << -1
        << u"select|input|textarea|input"_s << 4 << 2;
    // The code field's class differs from the one on the Volga page above, so step 4, starting at
    // the message at 2, finds nothing.
    QTest::newRow("a class changed") << int(Megafon) << 4
        << u"select|input.textfield|textarea|input.textfield|input.code|input.submit|input.submit"_s << 4 << 2;
    // The start is recorded even below 0, where no element was read.
    QTest::newRow("Centre: Code - 1 below 0") << int(Megafon) << 1
        << u"input.input|textarea.textarea|input.submit|input.submit"_s << 3 << -1;
    QTest::newRow("Siberia: from Code + 2") << int(Megafon) << 6
        << u"input|textarea|input|input|input"_s << 4 << 4;
    // clang-format on
}

void RecipesTest::trace_endsAtFirstFailingStep()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, layout);
    QFETCH(int, failingStep);
    QFETCH(int, start);

    FakeDocument document(parseLayout(layout).elements);
    QList<StepOutcome> outcomes;
    traceLocateSteps(*findRecipe(op, region), document, outcomes);
    QCOMPARE(outcomes.size(), failingStep);
    for (qsizetype i = 0; i + 1 < outcomes.size(); ++i)
        QVERIFY(outcomes[i].found);
    // Only the last outcome lacks a position, and its start is where that step began.
    QCOMPARE(outcomes.last().found, std::nullopt);
    QCOMPARE(outcomes.last().start, start);
}

void RecipesTest::trace_keepsOutcomesBeforeDocumentError()
{
    FakeDocument document(
        parseLayout(u"select|input|textarea|input|input|input.aspbutton"_s).elements);
    document.failAt(4); // the message area is found after three reads; the phone search fails
    QList<StepOutcome> outcomes;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             traceLocateSteps(*findRecipe(Operator::Mts, -1), document, outcomes));
    // Outcomes are appended step by step, so the message step found before the throw remains.
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].found, 2);
    QCOMPARE(outcomes[0].element.tagName, u"textarea"_s);
}

void RecipesTest::stepsInWords_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("step"); // 1-based
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("words");

    using namespace Operator;
    const auto row = [](const char* name, int op, int region, int step, const QString& target,
                        const QString& words) {
        QTest::newRow(name) << op << region << step << target << words;
    };
    // Ordinals: 1 is written "first", and later ones as 2nd, 3rd, 4th.
    row("from the top", Mts, -1, 1, u"message field"_s,
        u"the first TEXTAREA forward from the top of the page"_s);
    row("with a class", Beeline, -1, 1, u"message field"_s,
        u"the first TEXTAREA of class stext forward from the top of the page"_s);
    row("backward count", Beeline, -1, 2, u"phone field"_s,
        u"the 4th INPUT back from the message field"_s);
    row("forward count", Mts, -1, 4, u"code field"_s,
        u"the 2nd INPUT forward from the message field"_s);
    row("prefix", Mts, -1, 3, u"prefix field"_s, u"the first SELECT back from the phone field"_s);
    row("submit", Mts, -1, 5, u"submit control"_s,
        u"the first INPUT of class aspbutton forward from the code field"_s);
    // A start offset from an earlier field is told as "N before" or "N past" that field.
    row("offset before", Megafon, 1, 3, u"phone field"_s,
        u"the first INPUT of class input back from 1 before the code field"_s);
    row("offset past", Megafon, 2, 5, u"submit control"_s,
        u"the first INPUT forward from 2 past the code field"_s);
    row("third", Megafon, 7, 3, u"code field"_s, u"the 3rd INPUT forward from the message field"_s);
    row("count from an offset", Megafon, 6, 4, u"submit control"_s,
        u"the 2nd INPUT forward from 2 past the code field"_s);
}

void RecipesTest::stepsInWords()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(int, step);
    QFETCH(QString, target);
    QFETCH(QString, words);
    // step is 1-based, while the recipe's steps are indexed from 0.
    const LocateStep& entry = findRecipe(op, region)->steps[step - 1];
    QCOMPARE(fieldName(entry.target), target);
    QCOMPARE(describeStep(entry), words);
}

void RecipesTest::keysWithoutRecipe_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::newRow("no operator") << -1 << -1;
    // MegaFon recipes need a region from 0 to 7; without one, or with 8, there is none.
    QTest::newRow("MegaFon without region") << 2 << -1;
    QTest::newRow("MegaFon region 8") << 2 << 8;
    QTest::newRow("operator 4") << 4 << -1;
}

void RecipesTest::keysWithoutRecipe()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QCOMPARE(findRecipe(op, region), nullptr);
}

void RecipesTest::values_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QStringList>("written"); // in order of writing, marked as in the layouts
    QTest::addColumn<QString>("submission");

    // Every row sends "Privet" with code 4711 to 926 123-45-67.
    const QString click = u"click"_s;
    const auto row = [](const char* name, int op, int region, QString prefix, QString phone,
                        const QString& submission) {
        QStringList written;
        // A null prefix, from {}, means no prefix is written. The check is isNull, so an empty but
        // non-null prefix would still be expected as "P ".
        if (!prefix.isNull())
            written << u"P "_s + prefix;
        // Phone, message and code always follow, in that order of writing.
        written << u"N "_s + phone << u"M Privet"_s << u"C 4711"_s;
        QTest::newRow(name) << op << region << written << submission;
    };
    using namespace Operator;
    // The number 9261234567 is split by each recipe: MTS writes prefix 7926 and phone 1234567,
    // Volga 792 and 61234567, Centre the whole +79261234567, and BeeLine all ten digits.
    row("MTS", Mts, -1, u"7926"_s, u"1234567"_s, click);
    row("BeeLine", Beeline, -1, {}, u"9261234567"_s, u"function onSend"_s);
    row("Moscow", Megafon, 0, u"7926"_s, u"1234567"_s, click);
    row("Centre", Megafon, 1, {}, u"+79261234567"_s, click);
    // North-West writes 921 as the prefix even though the number here starts with 926.
    row("North-West: always 921", Megafon, 2, u"921"_s, u"1234567"_s, click);
    row("North Caucasus", Megafon, 3, {}, u"9261234567"_s, click);
    row("Volga", Megafon, 4, u"792"_s, u"61234567"_s, click);
    row("Urals", Megafon, 5, u"926"_s, u"1234567"_s, click);
    // Siberia and Far East write only the last seven digits and no prefix.
    row("Siberia: first three digits nowhere", Megafon, 6, {}, u"1234567"_s, click);
    row("Far East: first three digits nowhere", Megafon, 7, {}, u"1234567"_s, click);
    row("TELE2", Tele2, -1, u"926"_s, u"1234567"_s, click);
}

void RecipesTest::values()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QStringList, written);
    QFETCH(QString, submission);

    const Recipe* recipe = findRecipe(op, region);
    QVERIFY(recipe);
    QStringList actual;
    for (const FieldValue& value : recipeValues(*recipe, u"9261234567"_s, u"Privet"_s, u"4711"_s))
        actual << QChar::fromLatin1(fieldMarks[int(value.field)]) + u' ' + value.text;
    QCOMPARE(actual, written);

    // Only ClickSubmit is shown as click; any other submission is described by the recipe's page
    // function.
    const QString actualSubmission = recipe->submission == FormSubmit::ClickSubmit
                                         ? u"click"_s
                                         : u"function %1"_s.arg(recipe->pageFunction);
    QCOMPARE(actualSubmission, submission);
}

QTEST_GUILESS_MAIN(RecipesTest)
#include "tst_recipes.moc"
