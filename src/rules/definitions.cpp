/*
 * Converts gateway definitions to and from a JSON file format and merges a file's gateways into
 * the built-in ones. Writing builds the JSON by hand through Writer, so keys keep a fixed order
 * and indentation, and each writer function mirrors the reader function for the same object.
 * Reading parses the whole document first, then walks it with ObjectReader, which throws a Fault
 * naming the dotted place of the first bad or unknown key. readDefinitions catches that Fault and
 * turns it into fault text. loadDefinitionsFile chains the stages: it checks and reads the file,
 * calls readDefinitions, then calls mergeDefinitions, which also checks that gateways do not clash
 * and numbers them.
 */
#include "rules/definitions.h"

#include "rules/answerclassifier.h"
#include "rules/webaddress.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The only format number written and accepted; readDefinitions refuses a file whose "format" holds
// any other value.
constexpr int Format = 1;
// Limits on what a file may hold; exceeding any of them fails reading with a fault that names the
// limit.
constexpr int MaxGateways = 100;
constexpr int MaxSteps = 20;
constexpr int MaxAnswers = 50;
constexpr int MaxExpected = 10;
constexpr int MaxText = 1000; // any one text
constexpr int MaxAddress = 2000;
constexpr int MaxMessageLength = 10000;
constexpr int MaxCount = 1000;    // of a count search
constexpr int MaxOffset = 100000; // of a start position
// Numbers are ten digits long, so a digits range lies within 1..10.
constexpr int NumberDigits = 10;

// The format's words for the program's own values, each list in the program's order.
const std::array<std::pair<NumberTest, QString>, 4> numberTests{{
    {NumberTest::None, u"none"_s},
    {NumberTest::First3FoundIn, u"first3In"_s},
    {NumberTest::First3Equal, u"first3Is"_s},
    {NumberTest::First2FoundIn, u"first2In"_s},
}};
// Words for the field a step locates; the same words name a step's start field in "from".
const std::array<std::pair<GatewayField, QString>, 5> fields{{
    {GatewayField::PrefixField, u"prefix"_s},
    {GatewayField::PhoneField, u"phone"_s},
    {GatewayField::MessageField, u"message"_s},
    {GatewayField::CodeField, u"code"_s},
    {GatewayField::SubmitControl, u"submit"_s},
}};
// Reserved words: "top" as a step start, and the three answer effects; message is also the key
// that holds a message effect's text.
const QString top = u"top"_s;
const QString success = u"success"_s;
const QString badCode = u"badCode"_s;
const QString message = u"message"_s;

// Looks a value up in one of the pairs tables and returns its word, or an empty text when the
// table lacks it.
template <class T> QString wordOf(const auto& table, T value)
{
    for (const auto& [v, word] : table)
        if (v == value)
            return word;
    return {};
}

// --- Writing -----------------------------------------------------------------------------------

// JSON with the keys in the order given, which QJsonObject would sort.
class Writer
{
public:
    using Member = std::pair<QString, QByteArray>; // key, the value's JSON

    // Serialises one JSON value by wrapping it in a one-item array, writing that compactly and
    // cutting off the brackets. For example, the text abc becomes ["abc"] and then "abc", keeping
    // its quotes and escapes.
    static QByteArray value(const QJsonValue& v)
    {
        const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    // Writes the members one per line, indented two spaces per depth beyond the braces' own depth,
    // with commas between them but not after the last. An empty list still yields braces on two
    // lines, so callers that may have no members write {} themselves.
    static QByteArray object(const QList<Member>& members, int depth)
    {
        QByteArray out = "{";
        for (qsizetype i = 0; i < members.size(); ++i) {
            out += '\n' + indent(depth + 1) + value(members[i].first) + ": " + members[i].second;
            if (i + 1 < members.size())
                out += ',';
        }
        return out + '\n' + indent(depth) + '}';
    }
    // Like object, except that an empty list is written as [] on one line.
    static QByteArray array(const QList<QByteArray>& items, int depth)
    {
        if (items.isEmpty())
            return "[]";
        QByteArray out = "[";
        for (qsizetype i = 0; i < items.size(); ++i)
            out += '\n' + indent(depth + 1) + items[i] + (i + 1 < items.size() ? "," : "");
        return out + '\n' + indent(depth) + ']';
    }

private:
    static QByteArray indent(int depth) { return QByteArray(2 * depth, ' '); }
};

// Leaves out each part that holds nothing (no literal, no digit range), so an empty part is
// written as {}.
QByteArray numberPartJson(const NumberPart& part, int depth)
{
    QList<Writer::Member> members;
    if (!part.literal.isEmpty())
        members.append({u"text"_s, Writer::value(part.literal)});
    // The range is written as [from, to] only when its start is 1 or more, the least
    // readNumberPart accepts.
    if (part.from > 0)
        members.append({u"digits"_s, '[' + QByteArray::number(part.from) + ", " +
                                         QByteArray::number(part.to) + ']'});
    return members.isEmpty() ? "{}" : Writer::object(members, depth);
}

// Folds the four search kinds into a direction word plus the presence of "count", the reverse of
// readStep's decoding.
QByteArray stepJson(const LocateStep& step, int depth)
{
    const bool forward = step.search.kind == SearchKind::ForwardSearch ||
                         step.search.kind == SearchKind::ForwardCount;
    const bool counts = step.search.kind == SearchKind::ForwardCount ||
                        step.search.kind == SearchKind::BackwardCount;
    QList<Writer::Member> members{
        {u"field"_s, Writer::value(wordOf(fields, step.target))},
        {u"search"_s, Writer::value(forward ? u"forward"_s : u"back"_s)},
    };
    // A count is written only for the counting kinds; without it, readStep picks the plain search
    // and count 1.
    if (counts)
        members.append({u"count"_s, QByteArray::number(step.search.count)});
    members.append(
        {u"from"_s, Writer::value(step.start.field ? wordOf(fields, *step.start.field) : top)});
    // Offset 0 is left out, since that is what readStep assumes when the key is absent.
    if (step.start.offset != 0)
        members.append({u"offset"_s, QByteArray::number(step.start.offset)});
    members.append({u"tag"_s, Writer::value(step.criterion.tag)});
    // An absent class and an empty one differ: only the absent one is left out.
    if (step.criterion.className)
        members.append({u"class"_s, Writer::value(*step.criterion.className)});
    if (!step.expected.isEmpty()) {
        QList<Writer::Member> expected;
        for (const ExpectedAttribute& attribute : step.expected)
            expected.append({attribute.name, Writer::value(attribute.value)});
        members.append({u"expect"_s, Writer::object(expected, depth + 1)});
    }
    return Writer::object(members, depth);
}

// Writes keys in the order readGateway reads them. Optional parts are left out only where the
// reader supplies a default, while numberTest, hint and focusBack are always written.
QByteArray gatewayJson(const Gateway& gateway, int depth)
{
    QList<Writer::Member> members{
        {u"name"_s, Writer::value(gateway.name)},
        {u"operator"_s, Writer::value(gateway.operatorItem)},
    };
    // No region key for an operator without regions, matching the empty regionItem the reader
    // leaves.
    if (!gateway.regionItem.isEmpty())
        members.append({u"region"_s, Writer::value(gateway.regionItem)});
    members.append({u"bookName"_s, Writer::value(gateway.bookName)});
    members.append({u"start"_s, Writer::value(gateway.startAddress)});
    members.append(
        {u"captcha"_s, Writer::object({{u"pattern"_s, Writer::value(gateway.captchaPath)},
                                       {u"wholeAddress"_s, Writer::value(gateway.captchaAbsolute)}},
                                      depth + 1)});
    members.append({u"maxLength"_s, QByteArray::number(gateway.maxLength)});
    members.append(
        {u"numberTest"_s,
         Writer::object({{u"kind"_s, Writer::value(wordOf(numberTests, gateway.numberTest))},
                         {u"argument"_s, Writer::value(gateway.numberTestArgument)},
                         {u"message"_s, Writer::value(gateway.numberTestMessage)}},
                        depth + 1)});
    members.append({u"hint"_s, Writer::value(gateway.hint)});
    members.append({u"focusBack"_s, Writer::value(gateway.focusBack)});

    // Depths follow the nesting: the form object sits at depth+1, its steps list and submit object
    // at depth+2, and each step inside the list at depth+3.
    const Recipe& recipe = gateway.recipe;
    QList<QByteArray> steps;
    for (const LocateStep& step : recipe.steps)
        steps.append(stepJson(step, depth + 3));
    // A click needs nothing more; a page function is named by its identifier.
    const QByteArray submit =
        recipe.submission == FormSubmit::ClickSubmit
            ? Writer::object({{u"by"_s, Writer::value(u"click"_s)}}, depth + 2)
            : Writer::object({{u"by"_s, Writer::value(u"function"_s)},
                              {u"name"_s, Writer::value(recipe.pageFunction)}},
                             depth + 2);
    members.append(
        {u"form"_s, Writer::object({{u"steps"_s, Writer::array(steps, depth + 2)},
                                    {u"prefix"_s, numberPartJson(recipe.prefix, depth + 2)},
                                    {u"phone"_s, numberPartJson(recipe.phone, depth + 2)},
                                    {u"submit"_s, submit}},
                                   depth + 1)});

    // Effects: no message means success. The shared BadCodeText is written as badCode, so the file
    // need not repeat it. Any other message is written out in full under effect message.
    QList<QByteArray> answers;
    for (const AnswerPhrase& answer : gateway.answers) {
        QList<Writer::Member> phrase{{u"phrase"_s, Writer::value(answer.phrase)}};
        if (!answer.alternative.isEmpty())
            phrase.append({u"also"_s, Writer::value(answer.alternative)});
        if (!answer.message) {
            phrase.append({u"effect"_s, Writer::value(success)});
        } else if (*answer.message == BadCodeText) {
            phrase.append({u"effect"_s, Writer::value(badCode)});
        } else {
            phrase.append({u"effect"_s, Writer::value(message)});
            phrase.append({u"message"_s, Writer::value(*answer.message)});
        }
        answers.append(Writer::object(phrase, depth + 2));
    }
    members.append({u"answers"_s, Writer::array(answers, depth + 1)});
    return Writer::object(members, depth);
}

// --- Reading -----------------------------------------------------------------------------------

struct Fault
{
    QString text;
};

// Reads one JSON object, knowing where it stands in the file for the faults it finds. Every key
// it may hold is read through it, so a key it never read is one the format does not have.
class ObjectReader
{
public:
    // A non-object value throws at once, so a constructed reader always holds an object.
    ObjectReader(const QJsonValue& value, QString place) : m_place(std::move(place))
    {
        if (!value.isObject())
            fail(u"not an object"_s);
        m_object = value.toObject();
    }

    // Throws a Fault whose text is prefixed by the place, joined with the key by a dot when a key
    // is given, e.g. gateway "mts".form.submit.by: ... The top-level reader has an empty place, so
    // its faults name only the key.
    [[noreturn]] void fail(const QString& what, const QString& key = {}) const
    {
        const QString where = key.isEmpty() ? m_place : placeOf(key);
        throw Fault{where.isEmpty() ? what : where + u": "_s + what};
    }
    QString placeOf(const QString& key) const
    {
        return m_place.isEmpty() ? key : m_place + u'.' + key;
    }

    // Records the key as read even when it is absent, so probing an optional key never trips
    // noOtherKeys.
    bool has(const QString& key)
    {
        m_read.append(key);
        return m_object.contains(key);
    }
    QJsonValue value(const QString& key)
    {
        if (!has(key))
            fail(u"missing"_s, key);
        return m_object.value(key);
    }
    // With optional set, an absent key gives an empty text. A present key must still be a
    // single-line text within maxSize; line breaks and NUL characters are refused.
    QString text(const QString& key, int maxSize, bool optional = false)
    {
        if (optional && !has(key))
            return {};
        const QJsonValue v = value(key);
        if (!v.isString())
            fail(u"not a text"_s, key);
        const QString s = v.toString();
        if (s.size() > maxSize)
            fail(u"longer than %1 characters"_s.arg(maxSize), key);
        if (s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0)))
            fail(u"holds a line break"_s, key);
        return s;
    }
    // An absent optional key gives an empty text; a present one must not be empty.
    QString nonEmptyText(const QString& key, int maxSize, bool optional = false)
    {
        if (optional && !has(key))
            return {};
        const QString s = text(key, maxSize);
        if (s.isEmpty())
            fail(u"empty"_s, key);
        return s;
    }
    // An absent key gives missing. Otherwise the value must be a JSON number within [min, max]
    // with no fraction, so 3 and 3.0 pass while 2.5, "3" or true fail.
    int integer(const QString& key, int min, int max, int missing)
    {
        if (!has(key))
            return missing;
        const QJsonValue v = m_object.value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || d < min || d > max || d != std::floor(d))
            fail(u"not a whole number from %1 to %2"_s.arg(min).arg(max), key);
        return int(d);
    }
    // An absent key means false; a present one must be a JSON boolean.
    bool boolean(const QString& key)
    {
        if (!has(key))
            return false;
        const QJsonValue v = m_object.value(key);
        if (!v.isBool())
            fail(u"not true or false"_s, key);
        return v.toBool();
    }
    // Maps the key's text to its value in a pairs table, matching case exactly; an unknown word
    // fails with every allowed word quoted in the fault.
    template <class T> T word(const QString& key, const auto& table)
    {
        const QString s = text(key, MaxText);
        for (const auto& [v, w] : table)
            if (w == s)
                return v;
        QStringList words;
        for (const auto& [v, w] : table)
            words << u'"' + w + u'"';
        fail(u"not one of %1"_s.arg(words.join(u", "_s)), key);
    }
    // The key is required, and the entry limit is checked before any entry is read.
    QJsonArray array(const QString& key, int maxSize)
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            fail(u"not a list"_s, key);
        if (v.toArray().size() > maxSize)
            fail(u"more than %1 entries"_s.arg(maxSize), key);
        return v.toArray();
    }
    QJsonObject object() const { return m_object; }

    // Call once every key has been read.
    void noOtherKeys() const
    {
        // Keys are compared against every key probed with has, value or the typed reads, so each
        // reader must read or probe all its keys before this call.
        for (const QString& key : m_object.keys())
            if (!m_read.contains(key))
                fail(u"not a key of the format"_s, key);
    }

private:
    QJsonObject m_object;
    QString m_place;
    QStringList m_read;
};

// Accepts a letter, underscore or dollar sign, followed by letters, digits, underscores or
// dollars: sendSms and $go pass, while 2go and send-sms fail.
bool isIdentifier(const QString& name)
{
    static const QRegularExpression identifier(u"^[A-Za-z_$][A-Za-z0-9_$]*$"_s);
    return identifier.match(name).hasMatch();
}

// An absent key leaves the part as NumberPart constructs it. A present one may hold a literal of
// up to twenty characters and a digits range.
NumberPart readNumberPart(ObjectReader& form, const QString& key)
{
    NumberPart part;
    if (!form.has(key))
        return part;
    ObjectReader reader(form.object().value(key), form.placeOf(key));
    part.literal = reader.text(u"text"_s, 20, true);
    if (reader.has(u"digits"_s)) {
        const QJsonArray digits = reader.array(u"digits"_s, 2);
        // A missing entry, a non-number or a fractional number gives -1, which the range test
        // below refuses.
        const auto digit = [&](int i) {
            const double d = digits.at(i).toDouble(-1);
            return d == double(int(d)) ? int(d) : -1;
        };
        part.from = digit(0);
        part.to = digit(1);
        // Both digits must be positions within the ten-digit number, with first not after last:
        // [4, 10] passes, while [0, 3], [5, 2], [1, 11] and [7] fail.
        if (digits.size() != 2 || part.from < 1 || part.to < part.from || part.to > NumberDigits)
            reader.fail(u"not [first, last] with 1 <= first <= last <= %1"_s.arg(NumberDigits),
                        u"digits"_s);
    }
    reader.noOtherKeys();
    return part;
}

// found holds the fields that earlier steps located. A step may neither locate one of them again
// nor start from a field that none of them located.
LocateStep readStep(const QJsonValue& value, const QString& place, const GatewayFields& found)
{
    ObjectReader reader(value, place);
    LocateStep step;
    step.target = reader.word<GatewayField>(u"field"_s, fields);
    if (found[step.target])
        reader.fail(u"located by an earlier step already"_s, u"field"_s);
    const bool forward = reader.word<bool>(
        u"search"_s,
        std::array<std::pair<bool, QString>, 2>{{{true, u"forward"_s}, {false, u"back"_s}}});
    // The presence of the count key, not its value, picks a counting search; without the key,
    // count stays 1.
    const bool counts = reader.has(u"count"_s);
    step.search.count = reader.integer(u"count"_s, 1, MaxCount, 1);
    step.search.kind = forward ? (counts ? SearchKind::ForwardCount : SearchKind::ForwardSearch)
                               : (counts ? SearchKind::BackwardCount : SearchKind::BackwardSearch);
    const QString from = reader.text(u"from"_s, MaxText);
    // Any start other than top must name a field located earlier; one fault covers both an unknown
    // word and a field not yet located.
    if (from != top) {
        const std::optional<GatewayField> start = [&]() -> std::optional<GatewayField> {
            for (const auto& [field, word] : fields)
                if (word == from)
                    return field;
            return std::nullopt;
        }();
        if (!start || !found[*start])
            reader.fail(u"neither \"top\" nor a field an earlier step located"_s, u"from"_s);
        step.start.field = start;
    }
    // The offset may be negative; when absent it is 0.
    step.start.offset = reader.integer(u"offset"_s, -MaxOffset, MaxOffset, 0);
    static const QRegularExpression tagName(u"^[A-Za-z][A-Za-z0-9]*$"_s);
    // A tag name is a letter followed by letters or digits, up to 40 characters. It is stored
    // upper-cased, so input and INPUT read the same.
    const QString tag = reader.nonEmptyText(u"tag"_s, 40);
    if (!tagName.match(tag).hasMatch())
        reader.fail(u"not a tag name"_s, u"tag"_s);
    step.criterion.tag = tag.toUpper();
    // A class that is present may be empty.
    if (reader.has(u"class"_s))
        step.criterion.className = reader.text(u"class"_s, 200);
    if (reader.has(u"expect"_s)) {
        ObjectReader expect(reader.object().value(u"expect"_s), reader.placeOf(u"expect"_s));
        // The attribute names come in QJsonObject's sorted key order, so the step keeps its
        // expected attributes sorted by name whatever their order in the file. Each value is read
        // through expect, so it follows the single-line text rules.
        const QStringList names = expect.object().keys();
        if (names.size() > MaxExpected)
            expect.fail(u"more than %1 attributes"_s.arg(MaxExpected));
        static const QRegularExpression attributeName(u"^[A-Za-z_:][A-Za-z0-9_:.-]*$"_s);
        for (const QString& name : names) {
            if (!attributeName.match(name).hasMatch())
                expect.fail(u"not an attribute name"_s, name);
            step.expected.append({name, expect.text(name, MaxText)});
        }
    }
    reader.noOtherKeys();
    return step;
}

// Reads the form object: at least one step, kept in order, each checked against the fields located
// by the steps before it. Then it reads the optional number parts and the required submit object.
Recipe readRecipe(ObjectReader& gateway)
{
    ObjectReader form(gateway.value(u"form"_s), gateway.placeOf(u"form"_s));
    Recipe recipe;
    const QJsonArray steps = form.array(u"steps"_s, MaxSteps);
    if (steps.isEmpty())
        form.fail(u"no steps"_s, u"steps"_s);
    GatewayFields found;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        recipe.steps.append(readStep(steps[i], form.placeOf(u"steps[%1]"_s.arg(i)), found));
        found[recipe.steps.last().target] = 0;
    }
    recipe.prefix = readNumberPart(form, u"prefix"_s);
    recipe.phone = readNumberPart(form, u"phone"_s);

    ObjectReader submit(form.value(u"submit"_s), form.placeOf(u"submit"_s));
    const bool click = submit.word<bool>(
        u"by"_s,
        std::array<std::pair<bool, QString>, 2>{{{true, u"click"_s}, {false, u"function"_s}}});
    // A click submission needs a step that located the submit control; a function submission needs
    // an identifier of up to 100 characters as checked by isIdentifier.
    if (click) {
        recipe.submission = FormSubmit::ClickSubmit;
        if (!found[GatewayField::SubmitControl])
            submit.fail(u"a click needs a step that locates the submit control"_s, u"by"_s);
    } else {
        recipe.submission = FormSubmit::PageFunction;
        recipe.pageFunction = submit.text(u"name"_s, 100);
        if (!isIdentifier(recipe.pageFunction))
            submit.fail(u"not the name of a function"_s, u"name"_s);
    }
    // Both checks come only after every key of submit and form has been read.
    submit.noOtherKeys();
    form.noOtherKeys();
    return recipe;
}

// Answers keep the file's order, which is the order they are tested in; an empty list is allowed.
QList<AnswerPhrase> readAnswers(ObjectReader& gateway)
{
    QList<AnswerPhrase> answers;
    const QJsonArray list = gateway.array(u"answers"_s, MaxAnswers);
    for (qsizetype i = 0; i < list.size(); ++i) {
        ObjectReader reader(list[i], gateway.placeOf(u"answers[%1]"_s.arg(i)));
        AnswerPhrase answer;
        answer.phrase = reader.nonEmptyText(u"phrase"_s, MaxText);
        answer.alternative = reader.nonEmptyText(u"also"_s, MaxText, true);
        // success leaves message unset; badCode stores the shared BadCodeText; message takes the
        // text under the key message, which must not be empty.
        const QString effect = reader.text(u"effect"_s, MaxText);
        if (effect == badCode) {
            answer.message = BadCodeText;
        } else if (effect == message) {
            answer.message = reader.nonEmptyText(message, MaxText);
        } else if (effect != success) {
            reader.fail(u"not one of \"success\", \"badCode\", \"message\""_s, u"effect"_s);
        }
        reader.noOtherKeys();
        answers.append(answer);
    }
    return answers;
}

// The name is checked before anything else, so every later fault can name the gateway instead of
// its position.
Gateway readGateway(const QJsonValue& value, qsizetype index)
{
    // Until its name is read, an entry is known by its place in the list.
    ObjectReader byPlace(value, u"gateway %1"_s.arg(index + 1));
    const QJsonValue nameValue = byPlace.object().value(u"name"_s);
    static const QRegularExpression shortName(u"^[a-z0-9]+(-[a-z0-9]+)*$"_s);
    const QString name = nameValue.toString();
    // Lower-case letters and digits in groups joined by single dashes, up to 40 characters:
    // megafon-ural passes, while Mts, -mts, mts- and a--b fail.
    if (!nameValue.isString() || name.size() > 40 || !shortName.match(name).hasMatch())
        byPlace.fail(u"not a short name of lower-case Latin letters, digits and dashes"_s,
                     u"name"_s);
    // A second reader over the same object, so its fault places use the name. It reads name again
    // to record that key as known.
    ObjectReader reader(value, u"gateway \"%1\""_s.arg(name));

    Gateway gateway;
    gateway.name = reader.text(u"name"_s, 40);
    gateway.operatorItem = reader.nonEmptyText(u"operator"_s, 100);
    gateway.regionItem = reader.nonEmptyText(u"region"_s, 100, true);
    gateway.bookName = reader.nonEmptyText(u"bookName"_s, 100);
    gateway.startAddress = reader.nonEmptyText(u"start"_s, MaxAddress);
    // Parsed in strict mode, where an invalid address is rejected rather than corrected, then
    // judged by isWebAddress.
    if (!isWebAddress(QUrl(gateway.startAddress, QUrl::StrictMode)))
        reader.fail(u"not an http or https address"_s, u"start"_s);

    ObjectReader captcha(reader.value(u"captcha"_s), reader.placeOf(u"captcha"_s));
    gateway.captchaPath = captcha.nonEmptyText(u"pattern"_s, MaxAddress);
    gateway.captchaAbsolute = captcha.boolean(u"wholeAddress"_s);
    captcha.noOtherKeys();

    // With a minimum of 1, a present key can never yield 0, so 0 here means the key is absent and
    // is reported as missing.
    gateway.maxLength = reader.integer(u"maxLength"_s, 1, MaxMessageLength, 0);
    if (gateway.maxLength == 0)
        reader.fail(u"missing"_s, u"maxLength"_s);
    // Without numberTest the gateway keeps NumberTest::None. With it, any test other than none
    // needs the message shown for a refused number, while the argument may be empty or absent.
    if (reader.has(u"numberTest"_s)) {
        ObjectReader test(reader.object().value(u"numberTest"_s), reader.placeOf(u"numberTest"_s));
        gateway.numberTest = test.word<NumberTest>(u"kind"_s, numberTests);
        gateway.numberTestArgument = test.text(u"argument"_s, MaxText, true);
        gateway.numberTestMessage = test.text(u"message"_s, MaxText, true);
        if (gateway.numberTest != NumberTest::None && gateway.numberTestMessage.isEmpty())
            test.fail(u"a number test needs a message for a number it refuses"_s, u"message"_s);
        test.noOtherKeys();
    }
    // hint and focusBack are optional and default to an empty text and false.
    gateway.hint = reader.text(u"hint"_s, MaxText, true);
    gateway.focusBack = reader.boolean(u"focusBack"_s);
    gateway.recipe = readRecipe(reader);
    // Form and answers are read before the final check, so noOtherKeys sees their keys as read.
    gateway.answers = readAnswers(reader);
    reader.noOtherKeys();
    return gateway;
}

// "line 3, column 7" of a byte offset into UTF-8 text.
QString lineAndColumn(QByteArrayView json, qsizetype offset)
{
    const QByteArray before =
        json.first(std::clamp<qsizetype>(offset, 0, json.size())).toByteArray();
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return u"line %1, column %2"_s.arg(std::ranges::count(before, '\n') + 1)
        .arg(QString::fromUtf8(before.sliced(lineStart)).size() + 1);
}

} // namespace

// Writes the whole file: the format, the updated text as given, and each gateway at depth 2 inside
// the gateways list, ending with a newline.
QByteArray writeDefinitions(const QList<Gateway>& gateways, const QString& updated)
{
    QList<QByteArray> entries;
    for (const Gateway& gateway : gateways)
        entries.append(gatewayJson(gateway, 2));
    return Writer::object({{u"format"_s, QByteArray::number(Format)},
                           {u"updated"_s, Writer::value(updated)},
                           {u"gateways"_s, Writer::array(entries, 1)}},
                          0) +
           '\n';
}

// Returns the gateways in file order, or nullopt with fault set. Every failure writes through
// fault, so it must point to a string.
std::optional<QList<Gateway>> readDefinitions(QByteArrayView json, QString* fault)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // A syntax error is reported with its line and column, computed from the parser's byte offset.
    if (error.error != QJsonParseError::NoError) {
        *fault = lineAndColumn(json, error.offset) + u": "_s + error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *fault = u"the file holds no object"_s;
        return std::nullopt;
    }
    try {
        ObjectReader file(document.object(), {});
        // Compared as JSON values, so 1 passes while "1" or 2 fail.
        if (file.value(u"format"_s) != QJsonValue(Format))
            file.fail(u"not a format this program reads (it reads %1)"_s.arg(Format), u"format"_s);
        // updated is optional and its value is unused; reading it only checks it and marks the key
        // as known.
        file.text(u"updated"_s, 100, true);
        const QJsonArray list = file.array(u"gateways"_s, MaxGateways);
        // Checked here because the top level's three keys have all been read by now.
        file.noOtherKeys();
        QList<Gateway> gateways;
        QStringList names;
        for (qsizetype i = 0; i < list.size(); ++i) {
            Gateway gateway = readGateway(list[i], i);
            // Names must be unique within the file, since mergeDefinitions matches gateways by
            // name.
            if (names.contains(gateway.name))
                throw Fault{u"gateway \"%1\": a second entry of that name"_s.arg(gateway.name)};
            names.append(gateway.name);
            gateways.append(std::move(gateway));
        }
        return gateways;
    } catch (const Fault& f) {
        *fault = f.text;
        return std::nullopt;
    }
}

// A file gateway whose name matches a built-in one replaces it whole, at its place. A new one goes
// right after the last gateway with the same operator item, or at the end for a new operator. For
// example, a new entry with MegaFon's operator item lands after MegaFon's last region and before
// TELE2.
std::optional<QList<Gateway>> mergeDefinitions(const QList<Gateway>& builtIn,
                                               const QList<Gateway>& fromFile, QString* fault)
{
    QList<Gateway> merged = builtIn;
    for (const Gateway& gateway : fromFile) {
        const auto same = std::ranges::find(merged, gateway.name, &Gateway::name);
        if (same != merged.end()) {
            *same = gateway;
            continue;
        }
        // Searched from the end; the base() of the found reverse iterator points just past that
        // gateway, which is the insert position.
        const auto lastOfOperator = std::ranges::find(merged.crbegin(), merged.crend(),
                                                      gateway.operatorItem, &Gateway::operatorItem);
        if (lastOfOperator == merged.crend())
            merged.append(gateway);
        else
            merged.insert(lastOfOperator.base() - merged.cbegin(), gateway);
    }
    // Each list item and each book name names one gateway; an operator has regions for all its
    // gateways or is one gateway without.
    for (qsizetype i = 0; i < merged.size(); ++i) {
        // Each pair is compared once, the later gateway against every earlier one, and the first
        // clash ends the merge with a fault naming both gateways.
        const Gateway& a = merged[i];
        for (qsizetype j = 0; j < i; ++j) {
            const Gateway& b = merged[j];
            const auto clash = [&](const QString& what) {
                *fault = u"gateway \"%1\": %2 as gateway \"%3\""_s.arg(a.name, what, b.name);
                return std::nullopt;
            };
            // Catches two entries of one operator with no region, as well as the same region
            // twice.
            if (a.operatorItem == b.operatorItem && a.regionItem == b.regionItem)
                return clash(u"the same list items"_s);
            // One empty region against a set one would give the operator both a regionless gateway
            // and regional ones.
            if (a.operatorItem == b.operatorItem &&
                (a.regionItem.isEmpty() || b.regionItem.isEmpty()))
                return clash(u"a region missing where its operator has regions,"_s);
            if (a.bookName == b.bookName)
                return clash(u"the same book name"_s);
        }
    }
    // Only a list that passed every check is numbered.
    return numbered(merged);
}

// Chains the stages, prefixing any fault with the path.
std::optional<QList<Gateway>> loadDefinitionsFile(const QString& path, QString* fault)
{
    const auto failed = [&](const QString& what) {
        *fault = path + u": "_s + what;
        return std::nullopt;
    };
    // Nothing but a regular file: a pipe or a device would keep the start waiting.
    if (!QFileInfo(path).isFile())
        return failed(u"not a regular file"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    // A reported size over the limit fails without reading anything.
    if (file.size() > MaxDefinitionsFileSize)
        return failed(u"larger than %1 bytes"_s.arg(MaxDefinitionsFileSize));
    // The read is capped one byte past the limit, so a file that grew after the size check is
    // still caught.
    const QByteArray json = file.read(MaxDefinitionsFileSize + 1);
    if (json.size() > MaxDefinitionsFileSize)
        return failed(u"larger than %1 bytes"_s.arg(MaxDefinitionsFileSize));
    QString problem;
    const std::optional<QList<Gateway>> fromFile = readDefinitions(json, &problem);
    if (!fromFile)
        return failed(problem);
    // The file's gateways are merged with the built-in list, not with the gateways in use.
    std::optional<QList<Gateway>> merged = mergeDefinitions(builtInGateways(), *fromFile, &problem);
    if (!merged)
        return failed(problem);
    return merged;
}
