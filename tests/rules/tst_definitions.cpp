// Gateway definitions files: the built-in gateways written and read back, a file's gateways
// merged with them, and every kind of broken file refused whole with its first fault.

#include "rules/answerclassifier.h"
#include "rules/definitions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The built-in set as a file's JSON, for tests to change.
QJsonObject builtInJson()
{
    // Writing the built-in gateways and parsing the output back gives tests exactly the JSON that
    // writeDefinitions emits; the date argument only fills the file's updated key.
    return QJsonDocument::fromJson(writeDefinitions(builtInGateways(), u"2026-12-13"_s)).object();
}

QJsonObject gatewayJson(const QString& name)
{
    // Each call writes and parses the whole built-in set again and returns the first gateway whose
    // name matches, or an empty object when none does.
    for (const QJsonValue& gateway : builtInJson()[u"gateways"].toArray())
        if (gateway[u"name"] == name)
            return gateway.toObject();
    return {};
}

QByteArray fileOf(const QJsonArray& gateways)
{
    // Files built here carry format 1 and no updated key, so the reader must take a file without
    // it.
    return QJsonDocument(QJsonObject{{u"format"_s, 1}, {u"gateways"_s, gateways}}).toJson();
}

// A new operator of one gateway, copied from MTS.
QJsonObject newOperator()
{
    // Copying a whole gateway keeps every other key valid; only the name, list item, book name and
    // start page change, so the entry clashes with no built-in gateway.
    QJsonObject gateway = gatewayJson(u"mts"_s);
    gateway[u"name"] = u"yota"_s;
    gateway[u"operator"] = u"5. YOTA"_s;
    gateway[u"bookName"] = u"YOTA"_s;
    // An https start page lets the merge test see the captcha address and zone scheme follow the
    // start page.
    gateway[u"start"] = u"https://sms.yota.ru/send"_s;
    return gateway;
}

// A value deep in a JSON object, by a path of keys and list positions.
QJsonObject changed(QJsonObject object, const QStringList& path, const QJsonValue& value)
{
    // At the last key an undefined value removes the key and any other value sets it.
    if (path.size() == 1) {
        if (value.isUndefined())
            object.remove(path[0]);
        else
            object[path[0]] = value;
        return object;
    }
    const QString key = path[0];
    bool isIndex = false;
    // The next path element decides the container: if it parses as an integer, this key holds an
    // array and the element is a position in it.
    const int index = path[1].toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = object[key].toArray();
        // With two elements left the array entry itself is replaced; with more, the change
        // recurses into that entry as an object.
        array[index] =
            path.size() == 2 ? value : changed(array[index].toObject(), path.mid(2), value);
        // QJsonObject and QJsonArray are values, so each changed level must be written back into
        // its parent on the way up.
        object[key] = array;
        return object;
    }
    object[key] = changed(object[key].toObject(), path.mid(1), value);
    return object;
}

} // namespace

class DefinitionsTest : public QObject
{
    Q_OBJECT

private slots:
    void dump_readsBackAsTheBuiltInGateways();
    void merge_replacesInPlaceAndAddsAfterItsOperator();
    void brokenFile_firstFaultWithItsPlace_data();
    void brokenFile_firstFaultWithItsPlace();
    void file_neitherTooLargeNorAnythingButAFile();
};

void DefinitionsTest::dump_readsBackAsTheBuiltInGateways()
{
    // Round trip: the written built-in set is read, merged over the built-in set, and must come
    // back equal row by row.
    const QByteArray dump = writeDefinitions(builtInGateways(), u"2026-12-13"_s);
    QString fault;
    // On a fault readDefinitions returns no value and fills fault, which QVERIFY2 then prints.
    const std::optional<QList<Gateway>> read = readDefinitions(dump, &fault);
    QVERIFY2(read, qPrintable(fault));
    const std::optional<QList<Gateway>> merged = mergeDefinitions(builtInGateways(), *read, &fault);
    QVERIFY2(merged, qPrintable(fault));
    QCOMPARE(merged->size(), builtInGateways().size());
    for (qsizetype i = 0; i < merged->size(); ++i)
        QVERIFY2((*merged)[i] == builtInGateways()[i], qPrintable(builtInGateways()[i].name));
    // The read gateways alone, passed through numbered, must also equal the built-in list.
    QCOMPARE(numbered(*read), builtInGateways());
    // Readable as a person reads it: keys in the order of the format, one a line.
    QVERIFY(dump.startsWith("{\n  \"format\": 1,\n  \"updated\": \"2026-12-13\",\n"));
    QVERIFY(dump.contains("\"name\": \"mts\",\n      \"operator\": \"1. МТС\","));
}

void DefinitionsTest::merge_replacesInPlaceAndAddsAfterItsOperator()
{
    QJsonObject mts = gatewayJson(u"mts"_s);
    mts[u"maxLength"] = 70;
    QJsonObject newRegion = gatewayJson(u"megafon-ural"_s);
    newRegion[u"name"] = u"megafon-crimea"_s;
    newRegion[u"region"] = u"9. Крымский регион"_s;
    newRegion[u"bookName"] = u"МегаФон - Крым"_s;
    QString fault;
    const std::optional<QList<Gateway>> read =
        readDefinitions(fileOf({newOperator(), newRegion, mts}), &fault);
    QVERIFY2(read, qPrintable(fault));
    const std::optional<QList<Gateway>> merged = mergeDefinitions(builtInGateways(), *read, &fault);
    QVERIFY2(merged, qPrintable(fault));

    QStringList names;
    for (const Gateway& gateway : *merged)
        names
            << u"%1 %2/%3"_s.arg(gateway.name).arg(gateway.operatorIndex).arg(gateway.regionIndex);
    // The changed gateway keeps its place and indices, the new region follows its operator's last
    // region with index 8, and the new operator goes last with index 4, one past the highest.
    QCOMPARE(names,
             (QStringList{u"mts 0/-1"_s, u"beeline 1/-1"_s, u"megafon-moscow 2/0"_s,
                          u"megafon-centre 2/1"_s, u"megafon-northwest 2/2"_s,
                          u"megafon-caucasus 2/3"_s, u"megafon-volga 2/4"_s, u"megafon-ural 2/5"_s,
                          u"megafon-siberia 2/6"_s, u"megafon-fareast 2/7"_s,
                          u"megafon-crimea 2/8"_s, u"tele2 3/-1"_s, u"yota 4/-1"_s}));
    QCOMPARE(merged->first().maxLength, 70);
    QCOMPARE(merged->last().startPage(), u"https://sms.yota.ru/send"_s);
    // The copied captcha path now sits on the new start page's scheme and host, and the zone
    // scheme becomes https with it.
    QCOMPARE(merged->last().captchaPattern(), u"https://sms.yota.ru/pic.aspx"_s);
    QCOMPARE(merged->last().zoneMapScheme(), u"https"_s);
}

void DefinitionsTest::brokenFile_firstFaultWithItsPlace_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fault");

    const auto row = [](const char* name, const QByteArray& file, const QString& fault) {
        QTest::newRow(name) << file << fault;
    };
    // Changes one value of a copied built-in gateway's JSON and makes a one-gateway file of it.
    const auto mtsWith = [](const QStringList& path, const QJsonValue& value) {
        return fileOf({changed(gatewayJson(u"mts"_s), path, value)});
    };
    // A fault inside a named gateway starts with its quoted name and a dot, then the key path.
    const QString mts = u"gateway \"mts\"."_s;

    // Syntax faults report a line and column; only this prefix is compared, since the check uses
    // startsWith.
    row("not JSON", "{\n  \"format\": 1,\n  \"gateways\": [ }", u"line 3, column 18: "_s);
    row("no object", "[]", u"the file holds no object"_s);
    row("another format", R"({"format": 2, "gateways": []})",
        u"format: not a format this program reads (it reads 1)"_s);
    row("no gateways", R"({"format": 1})", u"gateways: missing"_s);
    row("unknown key at the top", R"({"format": 1, "gateways": [], "gateway": []})",
        u"gateway: not a key of the format"_s);
    // Before its name is known, a gateway is placed by its 1-based position in the array.
    row("gateway not an object", fileOf({1}), u"gateway 1: not an object"_s);
    row("no name", fileOf({changed(gatewayJson(u"mts"_s), {u"name"_s}, QJsonValue::Undefined)}),
        u"gateway 1.name: not a short name of lower-case Latin letters, digits and dashes"_s);
    row("name with blanks", mtsWith({u"name"_s}, u"m t s"_s),
        u"gateway 1.name: not a short name of lower-case Latin letters, digits and dashes"_s);
    // A repeated name is reported by that name, not by position.
    row("two of one name", fileOf({gatewayJson(u"mts"_s), gatewayJson(u"mts"_s)}),
        u"gateway \"mts\": a second entry of that name"_s);
    row("unknown key", mtsWith({u"colour"_s}, u"red"_s),
        mts + u"colour: not a key of the format"_s);
    row("operator missing", mtsWith({u"operator"_s}, QJsonValue::Undefined),
        mts + u"operator: missing"_s);
    row("operator not text", mtsWith({u"operator"_s}, 5), mts + u"operator: not a text"_s);
    row("operator empty", mtsWith({u"operator"_s}, u""_s), mts + u"operator: empty"_s);
    row("hint with a line break", mtsWith({u"hint"_s}, u"a\nb"_s),
        mts + u"hint: holds a line break"_s);
    // 1001 characters is one past the 1000-character limit.
    row("hint too long", mtsWith({u"hint"_s}, QString(1001, u'x')),
        mts + u"hint: longer than 1000 characters"_s);
    // Only http and https start pages are taken; the file and javascript addresses here are both
    // refused.
    row("a local start", mtsWith({u"start"_s}, u"file:///etc/passwd"_s),
        mts + u"start: not an http or https address"_s);
    row("a script start", mtsWith({u"start"_s}, u"javascript:alert(1)"_s),
        mts + u"start: not an http or https address"_s);
    // maxLength must be a whole number from 1 to 10000: 0 lies below the range and 12.5 is not
    // whole.
    row("message limit zero", mtsWith({u"maxLength"_s}, 0),
        mts + u"maxLength: not a whole number from 1 to 10000"_s);
    row("message limit a fraction", mtsWith({u"maxLength"_s}, 12.5),
        mts + u"maxLength: not a whole number from 1 to 10000"_s);
    row("number test unknown", mtsWith({u"numberTest"_s, u"kind"_s}, u"first4In"_s),
        mts + u"numberTest.kind: not one of \"none\", \"first3In\", \"first3Is\", \"first2In\""_s);
    row("number test without its message", mtsWith({u"numberTest"_s, u"message"_s}, u""_s),
        mts + u"numberTest.message: a number test needs a message for a number it refuses"_s);
    row("focus flag not a flag", mtsWith({u"focusBack"_s}, u"yes"_s),
        mts + u"focusBack: not true or false"_s);
    row("no steps", mtsWith({u"form"_s, u"steps"_s}, QJsonArray()),
        mts + u"form.steps: no steps"_s);
    // 21 entries against a limit of 20; they are not even objects, so the count is checked before
    // the steps' contents.
    row("too many steps",
        mtsWith({u"form"_s, u"steps"_s},
                QJsonArray(QJsonArray{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21})),
        mts + u"form.steps: more than 20 entries"_s);
    // Step positions are 0-based, unlike gateway positions; from must be top or a field that an
    // earlier step located.
    row("a step from a field not yet located",
        mtsWith({u"form"_s, u"steps"_s, u"1"_s, u"from"_s}, u"code"_s),
        mts + u"form.steps[1].from: neither \"top\" nor a field an earlier step located"_s);
    row("a field located twice", mtsWith({u"form"_s, u"steps"_s, u"1"_s, u"field"_s}, u"message"_s),
        mts + u"form.steps[1].field: located by an earlier step already"_s);
    row("a tag that is no tag", mtsWith({u"form"_s, u"steps"_s, u"0"_s, u"tag"_s}, u"TEXT AREA"_s),
        mts + u"form.steps[0].tag: not a tag name"_s);
    row("a count of none", mtsWith({u"form"_s, u"steps"_s, u"3"_s, u"count"_s}, 0),
        mts + u"form.steps[3].count: not a whole number from 1 to 1000"_s);
    // digits is a [first, last] pair within the ten digits of a number, and 11 lies past the
    // tenth.
    row("digits past the tenth", mtsWith({u"form"_s, u"phone"_s, u"digits"_s}, QJsonArray{4, 11}),
        mts + u"form.phone.digits: not [first, last] with 1 <= first <= last <= 10"_s);
    // Only the submit object is replaced by one with by set to click; the expected fault shows
    // that no step of this gateway locates the submit control.
    row("a click without a submit control",
        fileOf({changed(gatewayJson(u"beeline"_s), {u"form"_s, u"submit"_s},
                        QJsonObject{{u"by"_s, u"click"_s}})}),
        u"gateway \"beeline\".form.submit.by: a click needs a step that locates the submit "
        u"control"_s);
    // The submit name must be a bare function name; text with calls, parentheses and an address is
    // refused.
    row("script text for a function",
        fileOf({changed(gatewayJson(u"beeline"_s), {u"form"_s, u"submit"_s, u"name"_s},
                        u"onSend();fetch('http://x.test/')"_s)}),
        u"gateway \"beeline\".form.submit.name: not the name of a function"_s);
    row("an unknown effect", mtsWith({u"answers"_s, u"1"_s, u"effect"_s}, u"fine"_s),
        mts + u"answers[1].effect: not one of \"success\", \"badCode\", \"message\""_s);
    row("a message effect without its message",
        mtsWith({u"answers"_s, u"1"_s, u"effect"_s}, u"message"_s),
        mts + u"answers[1].message: missing"_s);
    row("an expected attribute that is not text",
        mtsWith({u"form"_s, u"steps"_s, u"0"_s, u"expect"_s}, QJsonObject{{u"name"_s, 3}}),
        mts + u"form.steps[0].expect.name: not a text"_s);

    // Faults of the set the file makes with the built-in gateways.
    QJsonObject sameItems = newOperator();
    // These entries pass every field check and fail only against the built-in set, which is why
    // the test slot runs mergeDefinitions after a successful read.
    sameItems[u"operator"] = u"4. TELE2"_s;
    row("two gateways, one list item", fileOf({sameItems}),
        u"gateway \"yota\": the same list items as gateway \"tele2\""_s);
    QJsonObject noRegion = newOperator();
    // An operator whose built-in gateways carry regions needs a region, and the fault names the
    // first gateway of that operator.
    noRegion[u"operator"] = u"3. МЕГАФОН"_s;
    row("a region missing", fileOf({noRegion}),
        u"gateway \"yota\": a region missing where its operator has regions, as gateway "
        u"\"megafon-moscow\""_s);
    QJsonObject sameBookName = newOperator();
    sameBookName[u"bookName"] = u"МТС"_s;
    row("two gateways, one book name", fileOf({sameBookName}),
        u"gateway \"yota\": the same book name as gateway \"mts\""_s);

    QJsonArray hundredAndOne;
    for (int i = 0; i < 101; ++i)
        hundredAndOne.append(gatewayJson(u"mts"_s));
    // 101 copies of one gateway report the count limit of 100, not the repeated name, so the array
    // length is checked before its entries.
    row("too many gateways", fileOf(hundredAndOne), u"gateways: more than 100 entries"_s);
}

void DefinitionsTest::brokenFile_firstFaultWithItsPlace()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fault);
    QString found;
    std::optional<QList<Gateway>> read = readDefinitions(file, &found);
    // A file that reads cleanly can still fail the merge; either way a fault must be left, and
    // only its start is compared, so longer detail is allowed.
    if (read && !mergeDefinitions(builtInGateways(), *read, &found))
        read.reset();
    QVERIFY2(!read, "the file was taken");
    QVERIFY2(found.startsWith(fault), qPrintable(found));
}

void DefinitionsTest::file_neitherTooLargeNorAnythingButAFile()
{
    // The directory and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString fault;

    const QString good = dir.filePath(u"gateways.json"_s);
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fileOf({newOperator()}));
    file.close();
    const std::optional<QList<Gateway>> merged = loadDefinitionsFile(good, &fault);
    QVERIFY2(merged, qPrintable(fault));
    // A valid file on disk is read and merged with the built-in set, giving one more gateway.
    QCOMPARE(merged->size(), builtInGateways().size() + 1);

    QVERIFY(file.open(QIODevice::Append));
    // Appending MaxDefinitionsFileSize spaces puts the file past the limit whatever its earlier
    // size, while the JSON stays valid, so only the size can refuse it.
    file.write(QByteArray(MaxDefinitionsFileSize, ' '));
    file.close();
    QVERIFY(!loadDefinitionsFile(good, &fault));
    QCOMPARE(fault, good + u": larger than 1048576 bytes"_s);

    // A directory is refused as not a regular file; for a missing file only the path prefix of the
    // fault is checked.
    QVERIFY(!loadDefinitionsFile(dir.path(), &fault));
    QCOMPARE(fault, dir.path() + u": not a regular file"_s);
    QVERIFY(!loadDefinitionsFile(dir.filePath(u"none.json"_s), &fault));
    QVERIFY(fault.startsWith(dir.filePath(u"none.json"_s) + u": "_s));
}

QTEST_GUILESS_MAIN(DefinitionsTest)
#include "tst_definitions.moc"
