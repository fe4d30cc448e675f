// The include check: reads src/layers.txt, the #include "…" lines of every file under src/ and
// the custom widgets' headers that the windows' .ui files name, and names each file and line that
// includes from a higher layer, from a sibling its folder does not name, or from a folder the
// layers do not list.

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int Beside = 0; // a folder beside the layers: it reaches only what it names

struct Folder
{
    int layer = Beside;
    QStringList uses;
};

struct Layers
{
    QMap<QString, Folder> folders;
    QStringList errors; // faults of the layers file itself
};

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The declarations of a layers file: its lines without comments and blanks.
QStringList declarations(const QString& path)
{
    QStringList lines;
    for (const QString& line : readLines(path)) {
        const QString declaration = line.section(u'#', 0, 0).trimmed();
        if (!declaration.isEmpty())
            lines << declaration;
    }
    return lines;
}

bool reaches(const Layers& layers, const QString& from, const QString& to, QStringList seen = {})
{
    if (seen.contains(from))
        return false;
    seen << from;
    for (const QString& next : layers.folders.value(from).uses)
        if (next == to || reaches(layers, next, to, seen))
            return true;
    return false;
}

Layers readLayers(const QString& path)
{
    static const QRegularExpression declarationPattern(u"^(\\d+|-)\\s+(\\w+)(?:\\s+uses((?:\\s+\\w+)+))?$"_s);
    Layers layers;
    const QStringList lines = declarations(path);
    if (lines.isEmpty())
        layers.errors << u"%1: no layers declared"_s.arg(path);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = declarationPattern.match(line);
        if (!match.hasMatch()) {
            layers.errors << u"%1: cannot read \"%2\""_s.arg(path, line);
            continue;
        }
        Folder folder;
        folder.layer = match.captured(1) == u"-" ? Beside : match.captured(1).toInt();
        folder.uses = match.captured(3).split(u' ', Qt::SkipEmptyParts);
        layers.folders.insert(match.captured(2), folder);
    }
    for (auto it = layers.folders.cbegin(); it != layers.folders.cend(); ++it) {
        for (const QString& used : it->uses) {
            if (!layers.folders.contains(used))
                layers.errors << u"%1 uses %2, which is not declared"_s.arg(it.key(), used);
            else if (it->layer != Beside && layers.folders[used].layer != it->layer)
                layers.errors << u"%1 names %2, which is not of its layer"_s.arg(it.key(), used);
            else if (reaches(layers, used, it.key()))
                layers.errors << u"%1 and %2 use each other"_s.arg(it.key(), used);
        }
    }
    return layers;
}

// Why `from` may not include from `to`, or nothing when it may.
QString refusal(const Layers& layers, const QString& from, const QString& to)
{
    if (to == from)
        return {};
    if (!layers.folders.contains(to))
        return u"reaches %1, which the layers do not list"_s.arg(to);
    const Folder& source = layers.folders[from];
    const Folder& target = layers.folders[to];
    if (source.uses.contains(to))
        return {};
    if (source.layer == Beside || target.layer == Beside)
        return u"reaches %1, which %2 does not name"_s.arg(to, from);
    if (target.layer < source.layer)
        return {};
    if (target.layer == source.layer)
        return u"reaches the sibling %1, which %2 does not name"_s.arg(to, from);
    return u"climbs from layer %1 (%2) to layer %3 (%4)"_s.arg(source.layer).arg(from).arg(target.layer).arg(to);
}

// Every include under srcRoot that the layers refuse, as "path:line: reason", paths from srcRoot.
QStringList includeViolations(const QString& srcRoot, const Layers& layers)
{
    // An include line, or a .ui file's custom widget header, which the generated code includes.
    static const QRegularExpression includePattern(
        u"^\\s*#\\s*include\\s+\"([^\"]+)\"|<header>([^<]+)</header>"_s);
    QStringList violations;
    QDirIterator files(srcRoot, {u"*.h"_s, u"*.cpp"_s, u"*.ui"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(srcRoot).relativeFilePath(files.next());
        const QString folder = path.section(u'/', 0, 0);
        if (!path.contains(u'/'))
            continue;
        if (!layers.folders.contains(folder)) {
            violations << u"%1: its folder %2 is not in the layers"_s.arg(path, folder);
            continue;
        }
        const QStringList lines = readLines(srcRoot + u'/' + path);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = includePattern.match(lines[i]);
            const QString included = match.captured(1) + match.captured(2);
            // Without a folder: a file the build generates (ui_*.h, *.moc).
            if (!included.contains(u'/'))
                continue;
            const QString reason = refusal(layers, folder, included.section(u'/', 0, 0));
            if (!reason.isEmpty())
                violations << u"%1:%2: \"%3\" %4"_s.arg(path).arg(i + 1).arg(included, reason);
        }
    }
    violations.sort();
    return violations;
}

const QString SourceDir = QStringLiteral(ZOVRIK_SOURCE_DIR);

} // namespace

class LayersTest : public QObject
{
    Q_OBJECT

private slots:
    void check_namesEveryRefusedInclude();
    void check_refusesBadDeclarations();
    void sources_includeOnlyDownward();
    void readme_showsTheLayers();
};

// A small tree with one include of each kind the check must refuse and some it must let pass.
void LayersTest::check_namesEveryRefusedInclude()
{
    const QString fixture = QStringLiteral(ZOVRIK_TEST_DATA) + u"/layers"_s;
    const Layers layers = readLayers(fixture + u"/layers.txt"_s);
    QCOMPARE(layers.errors, QStringList());
    QCOMPARE(includeViolations(fixture + u"/src"_s, layers),
             QStringList({
                 u"low/low.h:4: \"mid/mid.h\" climbs from layer 1 (low) to layer 2 (mid)"_s,
                 u"mid/mid.h:4: \"side/side.h\" reaches the sibling side, which mid does not name"_s,
                 u"stray/stray.h: its folder stray is not in the layers"_s,
                 u"tool/tool.cpp:2: \"mid/mid.h\" reaches mid, which tool does not name"_s,
                 u"top/top.cpp:4: \"tool/tool.h\" reaches tool, which top does not name"_s,
                 u"top/top.cpp:5: \"gone/gone.h\" reaches gone, which the layers do not list"_s,
                 u"top/top.ui:3: \"tool/tool.h\" reaches tool, which top does not name"_s,
             }));
}

void LayersTest::check_refusesBadDeclarations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"layers.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1 low uses high\n"
               "2 high\n"
               "3 a uses b\n"
               "3 b uses a\n"
               "- tool uses nowhere\n"
               "two words wrong\n");
    file.close();
    QStringList errors = readLayers(file.fileName()).errors;
    errors.sort();
    QCOMPARE(errors, QStringList({
                         u"%1: cannot read \"two words wrong\""_s.arg(file.fileName()),
                         u"a and b use each other"_s,
                         u"b and a use each other"_s,
                         u"low names high, which is not of its layer"_s,
                         u"tool uses nowhere, which is not declared"_s,
                     }));
}

void LayersTest::sources_includeOnlyDownward()
{
    const Layers layers = readLayers(SourceDir + u"/src/layers.txt"_s);
    QCOMPARE(layers.errors, QStringList());
    const QStringList violations = includeViolations(SourceDir + u"/src"_s, layers);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
}

// The README shows the layers as declared, so it cannot drift from what the check enforces.
void LayersTest::readme_showsTheLayers()
{
    QStringList readme;
    for (const QString& line : readLines(SourceDir + u"/README.md"_s))
        readme << line.trimmed();
    QStringList missing;
    for (const QString& line : readLines(SourceDir + u"/src/layers.txt"_s))
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty() && !readme.contains(line.trimmed()))
            missing << line;
    QVERIFY2(missing.isEmpty(), qPrintable(u"README.md lacks:\n"_s + missing.join(u'\n')));
}

QTEST_GUILESS_MAIN(LayersTest)
#include "tst_layers.moc"
