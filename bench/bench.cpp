// How much the program adds on top of its browser engine: start-up, the captcha, the send, the
// processor used while a send waits and the memory of the idle window, each measured side by side
// with a bare program that does the same with the same engine through the same gateway simulator.
//
//   zovrik-bench [--runs N] [--json FILE]
//
// Start-up and memory run in child processes of this program (--startup-app, --startup-bare and
// --startup-bare-loading), alternating; the rest runs in this process, the program's path and the
// bare one alternating.

#include "app/application.h"
#include "app/mainwindow.h"
#include "bookbench.h"
#include "browser/embeddedwb.h"
#include "cachepause.h"
#include "eventwait.h"
#include "gatesim/answers.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "pss.h"
#include "rules/homesite.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "userinput.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int TimeoutMs = 30000;
// Timed waits that no signal ends look every millisecond, so that the look adds little to the
// figure.
constexpr int TimedLookMs = 1;
const QString SiteId = u"mts"_s;
const QString Number = u"9161234567"_s;
const QString Message = u"Privet, mir"_s;
const QString Sent = u"Сообщение отправлено."_s;

double cpuMsOfSelf()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the event loop until `quit` is called from a signal or callback.
template <class Start> void runUntil(Start start)
{
    QEventLoop loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

// The moment a label is first painted showing a given text on a send's clock (what the user
// sees, rather than the moment the text is set), and the processor time used by then.
class PaintedText : public QObject
{
public:
    PaintedText(QLabel* label, QString text, const QElapsedTimer& clock)
        : m_label(label), m_text(std::move(text)), m_clock(clock)
    {
        label->installEventFilter(this);
    }
    std::optional<qint64> paintedAtNs;
    double cpuMsAtPaint = 0;
    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !paintedAtNs && m_label->text() == m_text) {
            paintedAtNs = m_clock.nsecsElapsed();
            cpuMsAtPaint = cpuMsOfSelf();
            if (onPainted)
                onPainted();
        }
        return false;
    }

private:
    QLabel* m_label;
    QString m_text;
    const QElapsedTimer& m_clock;
};

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "zovrik-bench: %s\n", qPrintable(what));
    std::exit(EXIT_FAILURE);
}

// ---- start-up and memory, in a child process ----

enum class StartupKind { Program, Bare, BareLoading };

// From the start of main() to the window shown, active and (for the program) with the focus in
// the operator list; then the memory of the idle process tree once the engine has settled.
// The loading bare window asks its views for what the program's ask for at start-up: two blank
// documents and four pages of the home site (which, with no proxy set here, cannot be reached,
// just as the program's cannot).
int startupChild(StartupKind kind, const QString& hivePath)
{
    const bool program = kind == StartupKind::Program;
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int argc = 1;
    char name[] = "zovrik-bench";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
    if (program) {
        app = std::make_unique<Application>(argc, argv);
        Hive::openCurrent(hivePath);
        window = std::make_unique<TfmMain>();
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        for (int i = 0; i < 6; ++i) {
            auto* view = new QWebEngineView(window.get());
            layout->addWidget(view);
            if (kind == StartupKind::BareLoading)
                view->load(QUrl(i < 2 ? u"about:blank"_s
                                      : u"http://"_s + QString::fromUtf16(HomeSite::Host) + u'/'));
        }
    }
    window->show();
    QWidget* w = window.get();
    if (!waitFor([w, program] {
            return w->isActiveWindow() && (!program || focusName() == u"OP"_s);
        }, TimeoutMs, TimedLookMs))
        fail(u"the window did not become active"_s);
    const qint64 startupMs = clock.elapsed();
    // The idle window: what the engine starts lazily has had time to come up.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    std::printf("%lld %lld\n", static_cast<long long>(startupMs),
                static_cast<long long>(processTreePssKb(getpid())));
    return EXIT_SUCCESS;
}

// Start-up times (ms) and idle memory (KiB) of each kind of start.
struct StartupFigures
{
    QList<double> ms[3], kb[3];
};

// The program's runs share one settings file: all but the first are a usual start, on settings
// written before.
StartupFigures runStartups(int runs, const QString& hiveDir)
{
    const QString switches[] = {u"--startup-app"_s, u"--startup-bare"_s,
                                u"--startup-bare-loading"_s};
    StartupFigures figures;
    for (int i = 0; i < 3 * runs; ++i) {
        const int kind = i % 3;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {switches[kind], hiveDir + u"/startup.sqlite"_s});
        if (!child.waitForFinished(TimeoutMs * 2) || child.exitCode() != 0)
            fail(u"a start-up run failed"_s);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 2)
            fail(u"a start-up run printed nothing"_s);
        figures.ms[kind] << out[0].toDouble();
        figures.kb[kind] << out[1].toDouble();
    }
    return figures;
}

// ---- captcha, send and waiting cost, in this process ----

class Bench
{
public:
    explicit Bench(GateSimProcess& simulator, const QString& hivePath)
        : m_simulator(simulator), m_site(*siteForId(SiteId)),
          m_success(chooseAnswer(SiteId, true, NoRequestedAnswer).sentence)
    {
        Hive::openCurrent(hivePath);
        RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
        RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(simulator.port()));
        RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
        m_window = std::make_unique<TfmMain>();
        m_window->show();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            fail(u"the main window did not become active"_s);

        // The bare side: its own profile, the same proxy (the program sets it for the whole
        // process), a page for the gateway that, like the program's, leaves the page's pictures
        // alone, one for the captcha picture, and a line that shows the answer.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_bareWindow = std::make_unique<QWidget>();
        auto* layout = new QGridLayout(m_bareWindow.get());
        m_bareGateway = new QWebEngineView(m_bareWindow.get());
        m_bareGateway->setPage(new QWebEnginePage(m_profile.get(), m_bareGateway));
        m_bareGateway->page()->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        m_barePicture = new QWebEngineView(m_bareWindow.get());
        m_barePicture->setPage(new QWebEnginePage(m_profile.get(), m_barePicture));
        m_bareAnswer = new QLabel(m_bareWindow.get());
        layout->addWidget(m_bareGateway, 0, 0);
        layout->addWidget(m_barePicture, 0, 1);
        layout->addWidget(m_bareAnswer, 1, 0, 1, 2);
        // It must not take the focus from the main window.
        m_bareWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        m_bareWindow->show();
    }

    ~Bench()
    {
        m_bareWindow.reset();
        m_profile.reset();
    }

    QWidget* window() const { return m_window.get(); }

    // Tab out of the operator list until the picture in PIC has loaded.
    double programCaptcha()
    {
        auto* op = control<QComboBox>(u"OP"_s);
        // The bare window may have taken the activation; focus changes follow it.
        m_window->activateWindow();
        if (!waitFor([this] { return m_window->isActiveWindow(); }))
            fail(u"the main window did not become active"_s);
        op->setFocus(Qt::OtherFocusReason);
        if (!waitFor([op] { return QApplication::focusWidget() == op; }))
            fail(u"no focus in OP"_s);
        op->setCurrentIndex(m_site.operatorIndex);
        auto* pic = control<TEmbeddedWB>(u"PIC"_s);
        // The pane's own word that the picture has loaded: its address alone may still be the
        // one of the previous, spent picture.
        bool loaded = false;
        const auto connection = QObject::connect(
            pic, &TEmbeddedWB::DocumentComplete, [&loaded] { loaded = true; });
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(op, Qt::Key_Tab);
        if (!waitFor([this, &loaded, pic] {
                return loaded && m_site.isCaptchaAddress(pic->url().toString()) && !pic->Busy();
            }, TimeoutMs, TimedLookMs))
            fail(u"the program's captcha did not show"_s);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        // The program moves on to the number once the page is ready; not part of the figure.
        if (!waitFor([] { return focusName() == u"TEL"_s; }))
            fail(u"the focus did not reach TEL after the captcha"_s);
        return ms;
    }

    // The same gateway page, then the captcha picture the page names.
    double bareCaptcha()
    {
        QElapsedTimer clock;
        clock.start();
        if (!load(m_bareGateway, QUrl(m_site.gateway().startPage())))
            fail(u"the bare gateway page did not load"_s);
        const QVariant sources = evaluate(
            m_bareGateway, u"Array.from(document.images).map(function(i){return i.src;})"_s);
        QString captcha;
        for (const QVariant& source : sources.toList())
            if (m_site.isCaptchaAddress(source.toString()))
                captcha = source.toString();
        if (captcha.isEmpty() || !load(m_barePicture, QUrl(captcha)))
            fail(u"the bare captcha did not load"_s);
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // Types the input, then times the click on "Отправить" to the outcome painted in the status
    // line; cpuMs gets the processor time this process used meanwhile.
    double programSend(double* cpuMs = nullptr)
    {
        // The fields keep their text after a send; a user would clear them for a new message.
        control<QLineEdit>(u"TEL"_s)->clear();
        control<QPlainTextEdit>(u"MSG"_s)->clear();
        control<QLineEdit>(u"COD"_s)->clear();
        // Typed as a user does, moving on with Tab, so that the fields' own checks run as usual.
        for (const QChar c : Number + u'\t' + Message + u'\t' + issuedCode()) {
            const auto key = c == u'\t' ? Qt::Key_Tab : Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(c),
                                Qt::NoModifier);
        }
        if (focusName() != u"COD"_s)
            fail(u"typing did not end in COD"_s);
        auto* status = control<QLabel>(u"STATUS"_s);
        status->clear();
        QElapsedTimer clock;
        PaintedText outcome(status, Sent, clock);
        const double cpuBefore = cpuMsOfSelf();
        clock.start();
        // The send runs to its end inside the button's handler. The outcome is painted while
        // the handler still clears the spent page from the cache, which is not part of the figure.
        QTest::mouseClick(control(u"SEND"_s), Qt::LeftButton);
        if (status->text() != Sent || !outcome.paintedAtNs)
            fail(u"the program's send failed: "_s + status->text());
        expectSuccessServed(u"the program's send"_s);
        if (cpuMs)
            *cpuMs = outcome.cpuMsAtPaint - cpuBefore;
        return double(*outcome.paintedAtNs) / 1e6;
    }

    // Fills and submits the same form on the bare page and, as the program does, shows the
    // outcome in a line once the answer's text is the gateway's success: the figure ends when
    // that line is painted.
    double bareSend(double* cpuMs = nullptr)
    {
        const QString fill =
            u"(function(f){f.elements['%1'].value='7916';f.elements['%2'].value='1234567';"
            "f.elements['%3'].value='%4';f.elements['%5'].value='%6';f.submit();return 1;})"
            "(document.forms[0])"_s.arg(QString::fromUtf16(m_site.prefixName),
                                        QString::fromUtf16(m_site.phoneName),
                                        QString::fromUtf16(m_site.messageName), Message,
                                        QString::fromUtf16(m_site.codeName), issuedCode());
        m_bareAnswer->clear();
        QElapsedTimer clock;
        PaintedText outcome(m_bareAnswer, m_success, clock);
        const double cpuBefore = cpuMsOfSelf();
        clock.start();
        bool ok = false;
        runUntil([&](auto quit) {
            QObject::connect(m_bareGateway, &QWebEngineView::loadFinished, m_bareGateway,
                             [&ok, quit](bool success) { ok = success, quit(); },
                             Qt::SingleShotConnection);
            m_bareGateway->page()->runJavaScript(fill);
        });
        const QString answer = evaluate(m_bareGateway, u"document.body.innerText"_s).toString();
        if (!ok || !answer.contains(m_success))
            fail(u"the bare send got no success answer: "_s + answer.simplified());
        runUntil([&](auto quit) {
            outcome.onPainted = quit;
            m_bareAnswer->setText(m_success);
        });
        if (!outcome.paintedAtNs)
            fail(u"the bare send's outcome was never painted"_s);
        expectSuccessServed(u"the bare send"_s);
        if (cpuMs)
            *cpuMs = outcome.cpuMsAtPaint - cpuBefore;
        return double(*outcome.paintedAtNs) / 1e6;
    }

private:
    template <class T = QWidget> T* control(const QString& name) const
    {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            fail(u"no control "_s + name);
        return found;
    }

    QString issuedCode() const
    {
        return m_simulator.state()[u"gateways"][SiteId][u"codes"].toArray().last()[u"code"]
            .toString();
    }

    // The simulator's own record of the send just timed: one more form received, answered with
    // the success page.
    void expectSuccessServed(const QString& send)
    {
        const QJsonArray submissions =
            m_simulator.state()[u"gateways"][SiteId][u"submissions"].toArray();
        if (submissions.size() != ++m_sends ||
            submissions.last()[u"answer"].toString() != u"success"_s)
            fail(send + u": the simulator did not answer it with success"_s);
    }

    static bool load(QWebEngineView* view, const QUrl& url)
    {
        bool ok = false;
        runUntil([&](auto quit) {
            QObject::connect(view, &QWebEngineView::loadFinished, view,
                             [&ok, quit](bool success) { ok = success, quit(); },
                             Qt::SingleShotConnection);
            view->load(url);
        });
        return ok;
    }

    static QVariant evaluate(QWebEngineView* view, const QString& script)
    {
        QVariant result;
        runUntil([&](auto quit) {
            view->page()->runJavaScript(script, [&result, quit](const QVariant& value) {
                result = value;
                quit();
            });
        });
        return result;
    }

    GateSimProcess& m_simulator;
    const GatewaySite& m_site;
    const QString m_success; // the gateway's answer to a form with the right code
    qsizetype m_sends = 0;
    std::unique_ptr<TfmMain> m_window;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWidget> m_bareWindow;
    QWebEngineView* m_bareGateway = nullptr;
    QWebEngineView* m_barePicture = nullptr;
    QLabel* m_bareAnswer = nullptr;
};

struct Figure
{
    QString name;
    QString unit;
    QList<double> program, bare;
    double goal;
};

void report(const QList<Figure>& figures, const QString& jsonPath)
{
    QTextStream out(stdout);
    out << Qt::left << qSetFieldWidth(24) << u"figure"_s << qSetFieldWidth(6) << u"runs"_s
        << qSetFieldWidth(14) << u"program"_s << u"bare"_s << qSetFieldWidth(8) << u"ratio"_s
        << u"goal"_s << qSetFieldWidth(0) << u"\n"_s;
    QJsonArray rows;
    for (const Figure& f : figures) {
        const double p = median(f.program), b = median(f.bare);
        const double ratio = b > 0 ? p / b : 0;
        out << qSetFieldWidth(24) << f.name << qSetFieldWidth(6) << f.program.size()
            << qSetFieldWidth(14) << (QString::number(p, 'f', 1) + u' ' + f.unit)
            << (QString::number(b, 'f', 1) + u' ' + f.unit) << qSetFieldWidth(8)
            << QString::number(ratio, 'f', 2)
            << ((ratio <= f.goal ? u"≤ "_s : u"> "_s) + QString::number(f.goal))
            << qSetFieldWidth(0) << u"\n"_s;
        auto toJson = [](const QList<double>& values) {
            QJsonArray array;
            for (double v : values)
                array.append(v);
            return array;
        };
        rows.append(QJsonObject{{u"figure"_s, f.name}, {u"unit"_s, f.unit},
                                {u"programMedian"_s, p}, {u"bareMedian"_s, b},
                                {u"ratio"_s, ratio}, {u"goal"_s, f.goal},
                                {u"met"_s, ratio <= f.goal}, {u"program"_s, toJson(f.program)},
                                {u"bare"_s, toJson(f.bare)}});
    }
    out.flush();
    QFile json(jsonPath);
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        json.write(QJsonDocument(rows).toJson()) < 0)
        fail(u"cannot write "_s + jsonPath);
    std::printf("written to %s\n", qPrintable(jsonPath));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3) {
        const QString hivePath = QString::fromLocal8Bit(argv[2]);
        if (qstrcmp(argv[1], "--startup-app") == 0)
            return startupChild(StartupKind::Program, hivePath);
        if (qstrcmp(argv[1], "--startup-bare") == 0)
            return startupChild(StartupKind::Bare, hivePath);
        if (qstrcmp(argv[1], "--startup-bare-loading") == 0)
            return startupChild(StartupKind::BareLoading, hivePath);
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    int runs = 10;
    int cachePauseLoads = 0;
    QString jsonPath = u"bench-results.json"_s;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--runs"_s)
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--json"_s)
            jsonPath = args[i + 1];
        else if (args[i] == u"--cache-pause"_s)
            cachePauseLoads = std::max(1, args[i + 1].toInt());
        else
            fail(u"usage: zovrik-bench [--runs N] [--json FILE] | --cache-pause LOADS"_s);
    }
    if (cachePauseLoads > 0) {
        GateSimProcess simulator;
        QString error;
        if (!simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error))
            fail(u"the simulator did not start: "_s + error);
        runCachePause(simulator, cachePauseLoads);
        return EXIT_SUCCESS;
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(u"no temporary directory"_s);
    // Nothing the program writes reaches the user's own settings.
    qputenv("ZOVRIK_HIVE", QFile::encodeName(dir.filePath(u"default.sqlite"_s)));

    QList<Figure> figures;
    std::fprintf(stderr, "start-up and memory: %d runs each...\n", runs);
    const StartupFigures startup = runStartups(runs, dir.path());
    const auto mib = [](QList<double> kb) {
        for (double& value : kb)
            value /= 1024;
        return kb;
    };
    using enum StartupKind;
    figures << Figure{u"start-up"_s, u"ms"_s, startup.ms[int(Program)], startup.ms[int(Bare)], 1.3};

    GateSimProcess simulator;
    QString error;
    if (!simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error))
        fail(u"the simulator did not start: "_s + error);
    Bench bench(simulator, dir.filePath(u"hive.sqlite"_s));

    std::fprintf(stderr, "captcha and send: %d runs each...\n", runs);
    Figure captcha{u"captcha"_s, u"ms"_s, {}, {}, 1.0};
    Figure send{u"send"_s, u"ms"_s, {}, {}, 1.05};
    for (int i = 0; i < runs; ++i) {
        captcha.program << bench.programCaptcha();
        send.program << bench.programSend();
        captcha.bare << bench.bareCaptcha();
        send.bare << bench.bareSend();
    }
    figures << captcha << send;

    // A send that waits 5 s for its answer: processor time of this process per second waited,
    // in per cent of one core.
    constexpr int SlowRuns = 5;
    std::fprintf(stderr, "waiting cost: %d slow sends each...\n", SlowRuns);
    if (!simulator.set(u"submit_delay_ms=5000"_s))
        fail(u"the simulator took no delay"_s);
    Figure waiting{u"waiting cpu"_s, u"%core"_s, {}, {}, 1.5};
    for (int i = 0; i < SlowRuns; ++i) {
        double cpuMs = 0;
        bench.programCaptcha();
        double ms = bench.programSend(&cpuMs);
        waiting.program << 100 * cpuMs / ms;
        bench.bareCaptcha();
        ms = bench.bareSend(&cpuMs);
        waiting.bare << 100 * cpuMs / ms;
    }
    figures << waiting;
    figures << Figure{u"memory (Pss tree)"_s, u"MiB"_s, mib(startup.kb[int(Program)]),
                      mib(startup.kb[int(Bare)]), 1.15};
    // The same two against a bare window whose views load what the program's load at start-up:
    // what remains is the program's own share.
    figures << Figure{u"start-up, bare loading"_s, u"ms"_s, startup.ms[int(Program)],
                      startup.ms[int(BareLoading)], 1.1}
            << Figure{u"memory, bare loading"_s, u"MiB"_s, mib(startup.kb[int(Program)]),
                      mib(startup.kb[int(BareLoading)]), 1.15};

    std::fprintf(stderr, "address book of 10,000 entries: %d runs each...\n", runs);
    const BookFigures book = runBookBench(runs, dir.path(), bench.window());
    figures << Figure{u"book open, 10,000"_s, u"ms"_s, book.programOpenMs, book.bareOpenMs, 1.3}
            << Figure{u"book close, 10,000"_s, u"ms"_s, book.programCloseMs, book.bareCloseMs, 1.3};

    report(figures, jsonPath);
    return EXIT_SUCCESS;
}
