// How much the program adds on top of its browser engine: start-up, the captcha, the send, the
// processor used while a send waits and the memory of the idle window, each measured side by side
// with a bare program that does the same with the same engine through the same gateway simulator.
//
//   zovrik-bench [--runs N] [--max-runs N] [--json FILE]
//
// Start-up and memory run in child processes of this program (--startup-app, --startup-bare and
// --startup-bare-loading), alternating; the rest runs in this process, the program's path and the
// bare one alternating. Each row's verdict comes from the 95 % interval of its ratio: a group of
// rows measured together gets more runs while one of them is undecided, up to --max-runs.

#include "app/application.h"
#include "app/mainwindow.h"
#include "bookbench.h"
#include "browser/embeddedwb.h"
#include "browser/enginestart.h"
#include "cachepause.h"
#include "enginewait.h"
#include "eventwait.h"
#include "gatesim/answers.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "pss.h"
#include "ratioverdict.h"
#include "report.h"
#include "rules/homesite.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "sendstages.h"
#include "userinput.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int TimeoutMs = EngineTimeoutMs;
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
        startBrowserEngine();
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

// The start-up time (ms) and idle memory (KiB) of one start.
struct StartupRun
{
    double ms = 0;
    double kb = 0;
};

// The program's runs share one settings file: all but the first are a usual start, on settings
// written before.
StartupRun runStartup(StartupKind kind, const QString& hiveDir)
{
    const QString switches[] = {u"--startup-app"_s, u"--startup-bare"_s,
                                u"--startup-bare-loading"_s};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {switches[int(kind)], hiveDir + u"/startup.sqlite"_s});
    if (!child.waitForFinished(TimeoutMs * 2) || child.exitCode() != 0)
        fail(u"a start-up run failed"_s);
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2)
        fail(u"a start-up run printed nothing"_s);
    return {out[0].toDouble(), out[1].toDouble()};
}

// ---- captcha, send and waiting cost, in this process ----

// One send, timed from the click (or the script's call) to the outcome shown.
struct SendRun
{
    double ms = 0;
    double cpuMs = 0; // processor time of this process meanwhile
    QJsonObject stages;
};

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
        if (!loadPage(m_bareGateway, QUrl(m_site.gateway().startPage())))
            fail(u"the bare gateway page did not load"_s);
        const QVariant sources = evaluate(
            m_bareGateway, u"Array.from(document.images).map(function(i){return i.src;})"_s);
        QString captcha;
        for (const QVariant& source : sources.toList())
            if (m_site.isCaptchaAddress(source.toString()))
                captcha = source.toString();
        if (captcha.isEmpty() || !loadPage(m_barePicture, QUrl(captcha)))
            fail(u"the bare captcha did not load"_s);
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // Types the input, then times the click on "Отправить" to the outcome painted in the status
    // line.
    SendRun programSend()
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
        SendStages stages(control<TEmbeddedWB>(u"WB"_s), clock);
        const double cpuBefore = cpuMsOfSelf();
        clock.start();
        // The send runs to its end inside the button's handler. The outcome is painted while
        // the handler still clears the spent page from the cache, which is not part of the figure.
        QTest::mouseClick(control(u"SEND"_s), Qt::LeftButton);
        if (status->text() != Sent || !outcome.paintedAtNs)
            fail(u"the program's send failed: "_s + status->text());
        expectSuccessServed(u"the program's send"_s);
        const double ms = double(*outcome.paintedAtNs) / 1e6;
        return {ms, outcome.cpuMsAtPaint - cpuBefore, stages.finish(ms)};
    }

    // Fills and submits the same form on the bare page and, as the program does, shows the
    // outcome in a line once the answer's text is the gateway's success: the figure ends when
    // that line is painted.
    SendRun bareSend()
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
        SendStages stages(m_bareGateway, clock);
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
        const double ms = double(*outcome.paintedAtNs) / 1e6;
        return {ms, outcome.cpuMsAtPaint - cpuBefore, stages.finish(ms)};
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

// Runs in a group beyond the first ones, while a row of the group is undecided.
constexpr int StepRuns = 5;

// Makes `first` runs of a group of rows measured together (one call of `oneRun` adds one run to
// each), then StepRuns more at a time while any of its rows is undecided, up to `maxRuns`.
void measure(const char* group, const QList<const Figure*>& rows, int first, int maxRuns,
             const std::function<void()>& oneRun)
{
    std::fprintf(stderr, "%s: %d runs each...\n", group, first);
    int runs = 0;
    for (; runs < first; ++runs)
        oneRun();
    const auto undecided = [&rows] {
        return std::any_of(rows.begin(), rows.end(), [](const Figure* row) {
            return judge(row->program, row->bare, row->goal).verdict == Verdict::Undecided;
        });
    };
    while (runs < maxRuns && undecided()) {
        const int more = std::min(StepRuns, maxRuns - runs);
        std::fprintf(stderr, "%s: undecided after %d runs, %d more...\n", group, runs, more);
        for (int i = 0; i < more; ++i, ++runs)
            oneRun();
    }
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
    startBrowserEngine();
    int runs = 10;
    // Start-up's runs spread by a quarter on a two-core machine: at 40 runs its interval still
    // reached its goal in one benchmark of three.
    int maxRuns = 80;
    int cachePauseLoads = 0;
    QString jsonPath = u"bench-results.json"_s;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--runs"_s)
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--max-runs"_s)
            maxRuns = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--json"_s)
            jsonPath = args[i + 1];
        else if (args[i] == u"--cache-pause"_s)
            cachePauseLoads = std::max(1, args[i + 1].toInt());
        else
            fail(u"usage: zovrik-bench [--runs N] [--max-runs N] [--json FILE] | --cache-pause "
                 u"LOADS"_s);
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

    Figure startup{u"start-up"_s, u"ms"_s, {}, {}, 1.3};
    Figure memory{u"memory (Pss tree)"_s, u"MiB"_s, {}, {}, 1.15};
    // The same two against a bare window whose views load what the program's load at start-up:
    // what remains is the program's own share.
    Figure startupLoading{u"start-up, bare loading"_s, u"ms"_s, {}, {}, 1.1};
    Figure memoryLoading{u"memory, bare loading"_s, u"MiB"_s, {}, {}, 1.15};
    measure("start-up and memory", {&startup, &memory, &startupLoading, &memoryLoading}, runs,
            maxRuns, [&] {
                using enum StartupKind;
                const StartupRun program = runStartup(Program, dir.path());
                const StartupRun bare = runStartup(Bare, dir.path());
                const StartupRun loading = runStartup(BareLoading, dir.path());
                startup.program << program.ms;
                startup.bare << bare.ms;
                startupLoading.program << program.ms;
                startupLoading.bare << loading.ms;
                memory.program << program.kb / 1024;
                memory.bare << bare.kb / 1024;
                memoryLoading.program << program.kb / 1024;
                memoryLoading.bare << loading.kb / 1024;
            });

    GateSimProcess simulator;
    QString error;
    if (!simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error))
        fail(u"the simulator did not start: "_s + error);
    Bench bench(simulator, dir.filePath(u"hive.sqlite"_s));

    Figure captcha{u"captcha"_s, u"ms"_s, {}, {}, 1.0};
    Figure send{u"send"_s, u"ms"_s, {}, {}, 1.05};
    measure("captcha and send", {&captcha, &send}, runs, maxRuns, [&] {
        captcha.program << bench.programCaptcha();
        const SendRun program = bench.programSend();
        captcha.bare << bench.bareCaptcha();
        const SendRun bare = bench.bareSend();
        send.program << program.ms;
        send.bare << bare.ms;
        send.stages.append(QJsonObject{{u"program"_s, program.stages}, {u"bare"_s, bare.stages}});
    });

    // A send that waits 5 s for its answer: processor time of this process per second waited,
    // in per cent of one core.
    constexpr int SlowRuns = 5;
    if (!simulator.set(u"submit_delay_ms=5000"_s))
        fail(u"the simulator took no delay"_s);
    Figure waiting{u"waiting cpu"_s, u"%core"_s, {}, {}, 1.5};
    measure("waiting cost, slow sends", {&waiting}, SlowRuns, std::max(SlowRuns, maxRuns), [&] {
        bench.programCaptcha();
        const SendRun program = bench.programSend();
        bench.bareCaptcha();
        const SendRun bare = bench.bareSend();
        waiting.program << 100 * program.cpuMs / program.ms;
        waiting.bare << 100 * bare.cpuMs / bare.ms;
        waiting.stages.append(
            QJsonObject{{u"program"_s, program.stages}, {u"bare"_s, bare.stages}});
    });

    Figure bookOpen{u"book open, 10,000"_s, u"ms"_s, {}, {}, 1.3};
    Figure bookClose{u"book close, 10,000"_s, u"ms"_s, {}, {}, 1.3};
    BookBench book(dir.path(), bench.window());
    measure("address book of 10,000 entries", {&bookOpen, &bookClose}, runs, maxRuns, [&] {
        const BookRun run = book.runOnce();
        bookOpen.program << run.programOpenMs;
        bookOpen.bare << run.bareOpenMs;
        bookClose.program << run.programCloseMs;
        bookClose.bare << run.bareCloseMs;
    });

    report({startup, captcha, send, waiting, memory, startupLoading, memoryLoading, bookOpen,
            bookClose},
           jsonPath);
    return EXIT_SUCCESS;
}
