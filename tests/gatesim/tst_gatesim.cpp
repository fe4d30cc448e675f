// The gateway simulator, run as its own process and spoken to as the browser does: through it as
// an HTTP proxy, and directly at its control address.

#include "gatesim/gatewaysites.h"
#include "platform/codepage.h"
#include "rules/catalogue.h"
#include "rules/homesite.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <httplib.h>

#include <map>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The phrases the program looks for on each gateway's answer page: success, bad code.
const std::map<QString, std::pair<QString, QString>> programPhrases{
    {u"mts"_s,
     {u"Сообщение было успешно отправлено"_s, u"код не совпадает с указанным на картинке"_s}},
    {u"beeline"_s,
     {u"заявка на отправку SMS-сообщения принята"_s, u"Неверно указан код подтверждения"_s}},
    {u"megafon-moscow"_s, {u"Проверить статус"_s, u"неправильно ввели код подтверждения"_s}},
    {u"megafon-centre"_s, {u"Результат отправки сообщения"_s, u"вы ввели неверное число"_s}},
    {u"megafon-northwest"_s, {u"Ваше сообщение будет доставлено"_s, u"Код введен неверно"_s}},
    {u"megafon-caucasus"_s, {u"Ваше сообщение отправлено"_s, u"Неверный код"_s}},
    {u"megafon-volga"_s,
     {u"сообщение поставлено в очередь на отправку"_s,
      u"число не совпадает с числом на изображении"_s}},
    {u"megafon-ural"_s, {u"Сообщение отправлено"_s, u"Неверный код картинки"_s}},
    {u"megafon-siberia"_s, {u"принято к отправке"_s, u"ввели некорректный защитный код"_s}},
    {u"megafon-fareast"_s, {u"сообщение помещено в очередь"_s, u"Неверный код подтверждения"_s}},
    {u"tele2"_s, {u"принято к отправке"_s, u"неверный код"_s}},
};

// Keeps only the text before the first ';' of the Set-Cookie header, which is the form a Cookie
// request header takes. For example, "SESSIONID=ab12; path=/" gives "SESSIONID=ab12". With no ';'
// the whole value is kept, and with no header the result is empty.
QString cookieOf(const httplib::Response& response)
{
    const QByteArray setCookie = QByteArray::fromStdString(response.get_header_value("Set-Cookie"));
    return QString::fromLatin1(setCookie.left(setCookie.indexOf(';')));
}

// Decodes the body through fromCp1251, so that the phrases written here as Unicode literals can be
// searched for in the page text.
QString pageText(const httplib::Response& response)
{
    return fromCp1251(QByteArray::fromStdString(response.body));
}

// The form body the browser posts from a 1251 page: the fields the program fills.
std::string formBody(const GatewaySite& site, const QString& phone, const QString& message,
                     const QString& code)
{
    // Collects the pairs in order, already percent-encoded, as one urlencoded body.
    QByteArray body;
    // A field whose name begins with a zero character is skipped, so a site without that field
    // sends no pair for it. Every pair after the first is preceded by '&'. Name and value both go
    // through toCp1251 before percent-encoding, so non-Latin text is sent as the encoded bytes of
    // a 1251 page rather than UTF-8.
    const auto add = [&](const char16_t* name, const QString& value) {
        if (*name)
            body += (body.isEmpty() ? "" : "&") +
                    toCp1251(QString::fromUtf16(name)).toPercentEncoding() + '=' +
                    toCp1251(value).toPercentEncoding();
    };
    // The prefix is fixed, and the phone is passed on exactly as the caller gives it. Each field
    // name is checked on its own, so a site may have a prefix field or not.
    add(site.prefixName, u"7916"_s);
    add(site.phoneName, phone);
    add(site.messageName, message);
    add(site.codeName, code);
    // The pairs keep the order prefix, phone, message, code, and only the fields the site names
    // appear.
    return body.toStdString();
}

} // namespace

// Each test speaks to one shared simulator process. Gateway and home-site traffic goes through it
// as an HTTP proxy, while switches and records go through its control paths. init resets it before
// every test row, so each row starts with no switches and empty records.
class TestGatesim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void startPage_showsCaptchaOfSession_data();
    void startPage_showsCaptchaOfSession();
    void submission_answeredByCodeCheck_data();
    void submission_answeredByCodeCheck();
    void submission_otherAnswersOnRequest_data();
    void submission_otherAnswersOnRequest();
    void submitNever_recordsButNeverAnswers();
    void submitDelay_answersLate();
    void proxyAuth_requiredWhenSwitchedOn();
    void refusedHost_closesConnection();
    void framed_addsFramesAndKeepsForm();
    void pageChange_changesThePageAsOperatorsDid_data();
    void pageChange_changesThePageAsOperatorsDid();
    void pageChange_offPutsPagesBack();
    void homeSite_servesItsPages_data();
    void homeSite_servesItsPages();
    void updatePage_carriesBuildFromSwitch_data();
    void updatePage_carriesBuildFromSwitch();
    void control_rejectsBadSwitchesWhole();
    void unknownHost_badGateway();

private:
    // Sends a GET to the URL's host through the simulator as proxy, with optional extra headers
    // such as Cookie.
    httplib::Result get(const QString& url, const httplib::Headers& headers = {});
    // Posts a form to the site's answer path on its gateway host. A short readTimeoutSeconds lets
    // a request that is held without an answer fail quickly instead of hanging the test.
    httplib::Result post(const GatewaySite& site, const std::string& body,
                         const QString& cookie = {}, int readTimeoutSeconds = 10);
    // Goes straight to the simulator's own port, not through it as a proxy, and so reaches its
    // control paths.
    httplib::Result control(const QString& pathAndQuery);
    // Returns an empty object when the request fails, so later lookups read as undefined, 0 or
    // empty rather than crashing.
    QJsonObject state();
    // The per-gateway record inside the state, keyed by site id. It is empty when the id is
    // absent.
    QJsonObject gatewayState(const QString& id)
    {
        return state()[u"gateways"].toObject()[id].toObject();
    }
    // Loads the gateway's start page and its captcha as the browser would: the session cookie and
    // the code now issued for it.
    std::pair<QString, QString> loadPageAndCaptcha(const GatewaySite& site);

    // Started once in initTestCase and stopped in cleanupTestCase. Every test shares it.
    QProcess m_simulator;
    // Zero until initTestCase reads the port the simulator announces.
    int m_port = 0;
};

// Asking for port 0 lets the simulator choose a free port. Its first stdout line must then name
// that port, otherwise the whole run fails here.
void TestGatesim::initTestCase()
{
    m_simulator.setProgram(QStringLiteral(ZOVRIK_GATESIM));
    m_simulator.setArguments({u"--port"_s, u"0"_s});
    m_simulator.start();
    QVERIFY2(m_simulator.waitForStarted(), qPrintable(m_simulator.errorString()));
    QByteArray output;
    // Output can arrive in pieces, so reading goes on until a full line is there. It stops after
    // 20 seconds with no new output.
    while (!output.contains('\n') && m_simulator.waitForReadyRead(20000))
        output += m_simulator.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression(u"^zovrik-gatesim listening on port (\\d+)\n"_s)
            .match(QString::fromLatin1(output));
    // On a mismatch, the raw output becomes the failure message.
    QVERIFY2(match.hasMatch(), output.constData());
    m_port = match.captured(1).toInt();
}

void TestGatesim::cleanupTestCase()
{
    // A submission held without an answer does not keep the simulator from stopping.
    QCOMPARE(control(u"/control/set?submit_never=1"_s)->status, 200);
    // With submit_never on, this post on its own thread gets no answer. Its 60 second timeout
    // outlasts the wait for shutdown.
    const GatewaySite& site = *siteForId(u"mts"_s);
    std::thread held(
        [&] { post(site, formBody(site, u"1234567"_s, u"Privet"_s, u"1234"_s), {}, 60); });
    // Waits until the simulator has recorded the submission, so the stop below happens while it is
    // really pending.
    QTRY_COMPARE_WITH_TIMEOUT(gatewayState(site.siteId())[u"submissions"].toArray().size(), 1,
                              10000);
    // A normal stop is requested and given 20 seconds, even with the held connection still open.
    m_simulator.terminate();
    const bool finished = m_simulator.waitForFinished(20000);
    // The join comes before the checks because a failing QVERIFY returns at once. Destroying a
    // thread that is still joinable calls std::terminate.
    held.join();
    QVERIFY(finished);
    // The stop must count as a normal exit with code 0, not a crash.
    QCOMPARE(m_simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_simulator.exitCode(), 0);
}

// Runs before every test function and every data row. Switches set by one row therefore never
// reach the next, and submission counts start from zero.
void TestGatesim::init()
{
    const httplib::Result reset = control(u"/control/reset"_s);
    QVERIFY(reset);
    QCOMPARE(reset->status, 200);
}

// The client names the URL's host, but set_proxy sends the request to the simulator. That is how
// the browser reaches a gateway.
httplib::Result TestGatesim::get(const QString& url, const httplib::Headers& headers)
{
    const QUrl address(url);
    httplib::Client client(address.host().toStdString());
    client.set_proxy("127.0.0.1", m_port);
    client.set_read_timeout(10);
    return client.Get(
        address.path(QUrl::FullyEncoded).toStdString() +
            (address.hasQuery() ? '?' + address.query(QUrl::FullyEncoded).toStdString() : ""),
        headers);
}

httplib::Result TestGatesim::post(const GatewaySite& site, const std::string& body,
                                  const QString& cookie, int readTimeoutSeconds)
{
    // The host comes from the site's gateway and the path from its answerPath, the same target the
    // page's form posts to.
    httplib::Client client(site.gateway().host().toStdString());
    client.set_proxy("127.0.0.1", m_port);
    client.set_read_timeout(readTimeoutSeconds);
    httplib::Headers headers;
    // The header is left out entirely when there is no session cookie, so the simulator sees a
    // submission with no session.
    if (!cookie.isEmpty())
        headers.emplace("Cookie", cookie.toStdString());
    return client.Post(QString::fromUtf16(site.answerPath).toStdString(), headers, body,
                       "application/x-www-form-urlencoded");
}

// A fresh client per call, with the library's default timeouts.
httplib::Result TestGatesim::control(const QString& pathAndQuery)
{
    httplib::Client client("127.0.0.1", m_port);
    return client.Get(pathAndQuery.toStdString());
}

QJsonObject TestGatesim::state()
{
    const httplib::Result reply = control(u"/control/state"_s);
    // Any failed request or unparsable body yields an empty object.
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object()
                 : QJsonObject();
}

// The page load issues the session cookie. Fetching the picture with that cookie makes the
// simulator issue a code for the session. The last recorded code is returned because each picture
// request adds one, as startPage_showsCaptchaOfSession shows with two requests giving two codes.
// If no code was recorded, the code is empty.
std::pair<QString, QString> TestGatesim::loadPageAndCaptcha(const GatewaySite& site)
{
    const httplib::Result page = get(site.gateway().startPage());
    const QString cookie = page ? cookieOf(*page) : QString();
    // The captcha address is resolved against the start page, as the browser resolves a relative
    // img src.
    const QUrl captcha =
        QUrl(site.gateway().startPage()).resolved(QUrl(QString::fromUtf16(site.captchaSrc)));
    get(captcha.toString(), {{"Cookie", cookie.toStdString()}});
    const QJsonArray codes = gatewayState(site.siteId())[u"codes"].toArray();
    return {cookie, codes.isEmpty() ? QString() : codes.last()[u"code"].toString()};
}

void TestGatesim::startPage_showsCaptchaOfSession_data()
{
    QTest::addColumn<QString>("id");
    // One row per gateway site, named by its id. submission_answeredByCodeCheck reuses these rows.
    for (const GatewaySite& site : gatewaySites())
        QTest::newRow(qPrintable(site.siteId())) << site.siteId();
}

// The start page must be served as windows-1251 and must set a SESSIONID cookie. The page's
// captcha picture, fetched twice with that cookie, must be a decodable PNG each time.
void TestGatesim::startPage_showsCaptchaOfSession()
{
    QFETCH(QString, id);
    const Gateway& gateway = siteForId(id)->gateway();
    const httplib::Result page = get(gateway.startPage());
    QVERIFY(page);
    QCOMPARE(page->status, 200);
    QVERIFY(page->get_header_value("Content-Type").find("windows-1251") != std::string::npos);
    const QString cookie = cookieOf(*page);
    QVERIFY(cookie.startsWith(u"SESSIONID="));

    // The first picture whose address, as the browser resolves it, contains the pattern ignoring
    // case: the program's rule. Pictures that do not match come before it.
    QStringList sources;
    // Captures the src of every img tag that has a src attribute, in page order.
    static const QRegularExpression img(u"<img [^>]*src=\"([^\"]*)\""_s);
    for (const QRegularExpressionMatch& match : img.globalMatch(pageText(*page)))
        sources << QUrl(gateway.startPage()).resolved(QUrl(match.captured(1))).toString();
    // Ends at the first source whose upper-cased text contains the upper-cased pattern. If none
    // matches, it ends at sources.size().
    qsizetype captchaIndex = 0;
    while (captchaIndex < sources.size() &&
           !sources[captchaIndex].toUpper().contains(gateway.captchaPattern().toUpper()))
        ++captchaIndex;
    // The captcha must exist and must have at least two non-matching pictures before it.
    QVERIFY2(captchaIndex >= 2 && captchaIndex < sources.size(), qPrintable(sources.join(u' ')));

    // Two requests for the same picture and session.
    for (int request = 1; request <= 2; ++request) {
        const httplib::Result picture =
            get(sources[captchaIndex], {{"Cookie", cookie.toStdString()}});
        QVERIFY(picture);
        QCOMPARE(picture->status, 200);
        QCOMPARE(picture->get_header_value("Content-Type"), "image/png");
        QVERIFY(!QImage::fromData(QByteArray::fromStdString(picture->body), "PNG").isNull());
    }
    const QJsonObject record = gatewayState(id);
    // One page load whose session is the cookie's value, and one code per picture request. Each
    // code belongs to that session and has 4 to 6 digits.
    QCOMPARE(record[u"pageLoads"].toInt(), 1);
    QCOMPARE(u"SESSIONID="_s + record[u"pageSessions"][0].toString(), cookie);
    const QJsonArray codes = record[u"codes"].toArray();
    QCOMPARE(codes.size(), 2);
    for (const QJsonValue& code : codes) {
        QCOMPARE(u"SESSIONID="_s + code[u"session"].toString(), cookie);
        QVERIFY(QRegularExpression(u"^\\d{4,6}$"_s).match(code[u"code"].toString()).hasMatch());
    }
}

void TestGatesim::submission_answeredByCodeCheck_data()
{
    startPage_showsCaptchaOfSession_data();
}

void TestGatesim::submission_answeredByCodeCheck()
{
    // For each gateway: a wrong code, then a right code, then that same code again, each checked
    // against the program's own answer phrases.
    QFETCH(QString, id);
    const GatewaySite& site = *siteForId(id);
    const auto& [success, badCode] = programPhrases.at(id);
    const QString message = u"Privet, mir! №5 «ok»"_s;

    auto [cookie, code] = loadPageAndCaptcha(site);
    QVERIFY(!code.isEmpty());
    // "000" has three digits, so it cannot equal an issued code of 4 to 6 digits. The answer must
    // be the bad-code page.
    httplib::Result answer = post(site, formBody(site, u"9161234567"_s, message, u"000"_s), cookie);
    QVERIFY(answer);
    QVERIFY(pageText(*answer).contains(badCode));
    QVERIFY(!pageText(*answer).contains(success));

    // The wrong try used the code up: the user asks for a fresh picture.
    std::tie(cookie, code) = loadPageAndCaptcha(site);
    // The freshly issued code for the same session must produce the success page and no bad-code
    // text.
    answer = post(site, formBody(site, u"9161234567"_s, message, code), cookie);
    QVERIFY(answer);
    QVERIFY(pageText(*answer).contains(success));
    QVERIFY(!pageText(*answer).contains(badCode));

    // Reposting a code that has already succeeded is answered as a bad code. A code works once.
    answer = post(site, formBody(site, u"9161234567"_s, message, code), cookie);
    QVERIFY(answer);
    QVERIFY(pageText(*answer).contains(badCode));

    // All three tries are recorded in order. The successful one carries its code, message and
    // session, and the message with its non-Latin characters survives the 1251 encoding.
    const QJsonArray submissions = gatewayState(id)[u"submissions"].toArray();
    QCOMPARE(submissions.size(), 3);
    QCOMPARE(submissions[0][u"answer"].toString(), u"badcode");
    QCOMPARE(submissions[1][u"answer"].toString(), u"success");
    QCOMPARE(submissions[1][u"codeOk"].toBool(), true);
    QCOMPARE(submissions[1][u"code"].toString(), code);
    QCOMPARE(submissions[1][u"message"].toString(), message);
    QCOMPARE(u"SESSIONID="_s + submissions[1][u"session"].toString(), cookie);
    QCOMPARE(submissions[2][u"answer"].toString(), u"badcode");
}

void TestGatesim::submission_otherAnswersOnRequest_data()
{
    // Each row picks another answer either through the error switch, written "id:n", or through a
    // phone number alone. answer is the kind the simulator records.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("errorSwitch");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("phrase"); // empty: no phrase of the program at all
    QTest::addColumn<QString>("answer");

    QTest::newRow("beeline switch 1")
        << u"beeline"_s << u"beeline:1"_s << u"9031234567"_s
        << u"повторите отправку сообщения через минуту"_s << u"error1"_s;
    // No switch here: the phone number alone leads to the first error answer.
    QTest::newRow("centre number 1") << u"megafon-centre"_s << QString() << u"+79200000001"_s
                                     << u"на этот номер нельзя отослать SMS"_s << u"error1"_s;
    QTest::newRow("volga switch 2") << u"megafon-volga"_s << u"megafon-volga:2"_s << u"21234567"_s
                                    << u"с одного IP-адреса"_s << u"error2"_s;
    QTest::newRow("tele2 number 1")
        << u"tele2"_s << QString() << u"0000001"_s
        << u"На данный номер отправка сообщений запрещена"_s << u"error1"_s;
    QTest::newRow("tele2 number 2")
        << u"tele2"_s << QString() << u"0000002"_s << u"Слишком много сообщений"_s << u"error2"_s;
    // Error 0 and a number with no error of its own both record "unknown", and the page carries no
    // phrase to check.
    QTest::newRow("mts switch 0") << u"mts"_s << u"mts:0"_s << u"1234567"_s << QString()
                                  << u"unknown"_s;
    QTest::newRow("mts number 1, none")
        << u"mts"_s << QString() << u"0000001"_s << QString() << u"unknown"_s;
}

void TestGatesim::submission_otherAnswersOnRequest()
{
    QFETCH(QString, id);
    QFETCH(QString, errorSwitch);
    QFETCH(QString, phone);
    QFETCH(QString, phrase);
    QFETCH(QString, answer);
    const GatewaySite& site = *siteForId(id);
    // The switch is set only for rows that name one.
    if (!errorSwitch.isEmpty())
        QCOMPARE(control(u"/control/set?error="_s + errorSwitch)->status, 200);

    // The code is the right one, so the switch or the number chooses the answer, not the code
    // check.
    const auto [cookie, code] = loadPageAndCaptcha(site);
    const httplib::Result reply = post(site, formBody(site, phone, u"Privet"_s, code), cookie);
    QVERIFY(reply);
    const QString text = pageText(*reply);
    if (!phrase.isEmpty())
        QVERIFY(text.contains(phrase));
    // Neither of the program's phrases may appear, so the program could not mistake these pages
    // for success or a bad code.
    QVERIFY(!text.contains(programPhrases.at(id).first));
    QVERIFY(!text.contains(programPhrases.at(id).second));
    const QJsonArray submissions = gatewayState(id)[u"submissions"].toArray();
    QCOMPARE(submissions.size(), 1);
    QCOMPARE(submissions[0][u"answer"].toString(), answer);
    QCOMPARE(submissions[0][u"codeOk"].toBool(), true); // checked and recorded all the same
}

void TestGatesim::submitNever_recordsButNeverAnswers()
{
    // With submit_never on, a post with a 1 second timeout gets no result, yet exactly one
    // submission is recorded.
    const GatewaySite& site = *siteForId(u"megafon-siberia"_s);
    QCOMPARE(control(u"/control/set?submit_never=1"_s)->status, 200);
    const httplib::Result held =
        post(site, formBody(site, u"1234567"_s, u"Privet"_s, u"1234"_s), {}, 1);
    QVERIFY(!held);
    QCOMPARE(gatewayState(site.siteId())[u"submissions"].toArray().size(), 1);
    // Pages are still served while a submission is held.
    const httplib::Result page = get(site.gateway().startPage());
    QVERIFY(page);
    QCOMPARE(page->status, 200);
}

void TestGatesim::submitDelay_answersLate()
{
    // With a 300 ms delay the answer still arrives with status 200, but no sooner than 300 ms
    // after sending. The code is not checked here, only the timing.
    const GatewaySite& site = *siteForId(u"megafon-fareast"_s);
    QCOMPARE(control(u"/control/set?submit_delay_ms=300"_s)->status, 200);
    QElapsedTimer timer;
    timer.start();
    const httplib::Result reply = post(site, formBody(site, u"1234567"_s, u"Privet"_s, u"1234"_s));
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QVERIFY(timer.elapsed() >= 300);
}

void TestGatesim::proxyAuth_requiredWhenSwitchedOn()
{
    // Proxy credentials are switched on as user:secret. The home-site update path is then fetched
    // through the proxy three times.
    QCOMPARE(control(u"/control/set?proxy_auth=user:secret"_s)->status, 200);
    const QString url = QStringLiteral("http://") + QString::fromUtf16(HomeSite::Host) +
                        QString::fromUtf16(HomeSite::UpdatePath);
    // A fresh client each time. Credentials are sent only when a password is given.
    const auto fetch = [&](const char* password) {
        httplib::Client client(QString::fromUtf16(HomeSite::Host).toStdString());
        client.set_proxy("127.0.0.1", m_port);
        if (password)
            client.set_proxy_basic_auth("user", password);
        return client.Get(QString::fromUtf16(HomeSite::UpdatePath).toStdString());
    };
    // Without credentials, and then with a wrong password, the answer is 407 with a Basic
    // challenge. The right password gets 200, and exactly the two refusals are counted.
    const httplib::Result none = fetch(nullptr);
    QVERIFY(none);
    QCOMPARE(none->status, 407);
    QVERIFY(none->get_header_value("Proxy-Authenticate").starts_with("Basic realm="));
    const httplib::Result wrong = fetch("guess");
    QVERIFY(wrong);
    QCOMPARE(wrong->status, 407);
    const httplib::Result right = fetch("secret");
    QVERIFY(right);
    QCOMPARE(right->status, 200);
    QCOMPARE(state()[u"proxyAuthRejected"].toInt(), 2);
}

void TestGatesim::refusedHost_closesConnection()
{
    // A refused host gets its connection closed, so the request has no result at all. Other
    // gateway hosts are still served.
    QCOMPARE(control(u"/control/set?refuse_host=tele2sms.ru"_s)->status, 200);
    const httplib::Result refused = get(siteForId(u"tele2"_s)->gateway().startPage());
    QVERIFY(!refused);
    const httplib::Result other = get(siteForId(u"mts"_s)->gateway().startPage());
    QVERIFY(other);
    QCOMPARE(other->status, 200);
}

void TestGatesim::framed_addsFramesAndKeepsForm()
{
    // Framing one gateway adds exactly two iframes after its form ends. The captcha src stays in
    // the page, and each frame source loads with 200. A gateway that is not framed gets no iframe.
    QCOMPARE(control(u"/control/set?framed=megafon-caucasus"_s)->status, 200);
    const Gateway& framed = siteForId(u"megafon-caucasus"_s)->gateway();
    const httplib::Result page = get(framed.startPage());
    QVERIFY(page);
    const QString html = pageText(*page);
    QCOMPARE(html.count(u"<iframe "_s), 2);
    QVERIFY(html.indexOf(u"<iframe "_s) > html.indexOf(u"</form>"_s));
    QVERIFY(html.contains(QString::fromUtf16(siteForId(u"megafon-caucasus"_s)->captchaSrc)));
    static const QRegularExpression frameSource(u"<iframe src=\"([^\"]*)\""_s);
    for (const QRegularExpressionMatch& match : frameSource.globalMatch(html)) {
        const httplib::Result frame =
            get(QUrl(framed.startPage()).resolved(QUrl(match.captured(1))).toString());
        QVERIFY(frame);
        QCOMPARE(frame->status, 200);
    }
    const httplib::Result plain = get(siteForId(u"megafon-fareast"_s)->gateway().startPage());
    QVERIFY(plain);
    QVERIFY(!pageText(*plain).contains(u"<iframe"_s));
}

void TestGatesim::pageChange_changesThePageAsOperatorsDid_data()
{
    // Each row changes one gateway's page in one way. gone must be in the page before the change
    // and absent after it.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");     // of the start page
    QTest::addColumn<QString>("gone");   // text of the page as it was, no longer in it
    QTest::addColumn<QString>("added");  // text the changed start page has; a redirect: its target
    QTest::addColumn<QString>("follow"); // the path the change leads to; empty: none
    QTest::addColumn<QString>("followType");
    QTest::addColumn<QString>("followHas");

    QTest::newRow("renamed: the code field's class")
        << u"megafon-volga"_s << u"renamed"_s << 200 << u"class=\"InputText\" name=\"code\""_s
        << u"<input class=\"captcha\" type=\"text\" name=\"code\""_s << QString() << QString()
        << QString();
    QTest::newRow("removed: the phone field")
        << u"megafon-siberia"_s << u"removed"_s << 200 << u"name=\"phone\""_s
        << u"<textarea name=\"text\""_s << QString() << QString() << QString();
    QTest::newRow("inframe: the form in a frame")
        << u"megafon-northwest"_s << u"inframe"_s << 200 << u"<textarea"_s
        << u"<iframe src=\"/frames/form.html\""_s << u"/frames/form.html"_s << u"text/html"_s
        << u"<textarea name=\"msg\""_s;
    QTest::newRow("captcha: another address")
        << u"tele2"_s << u"captcha"_s << 200 << u"/Controls/imagecode.aspx"_s
        << u"<img src=\"/pictures/code.png\""_s << u"/pictures/code.png"_s << u"image/png"_s
        << QString();
    // For a redirect the start page answers 302. added is then compared with the Location header,
    // and follow loads the notice page.
    QTest::newRow("redirect: to a notice")
        << u"megafon-ural"_s << u"redirect"_s << 302 << u"<form"_s << u"/moved/"_s << u"/moved/"_s
        << u"text/html"_s << u"перенесена"_s;
}

// The change is set as "id:kind" and must show in the state's switches under the gateway id before
// the page is loaded again.
void TestGatesim::pageChange_changesThePageAsOperatorsDid()
{
    QFETCH(QString, id);
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, gone);
    QFETCH(QString, added);
    QFETCH(QString, follow);
    QFETCH(QString, followType);
    QFETCH(QString, followHas);
    const Gateway& gateway = siteForId(id)->gateway();
    const httplib::Result before = get(gateway.startPage());
    QVERIFY(before);
    QVERIFY(pageText(*before).contains(gone));

    QCOMPARE(control(u"/control/set?change=%1:%2"_s.arg(id, kind))->status, 200);
    QCOMPARE(state()[u"switches"][u"change"][id].toString(), kind);
    const httplib::Result page = get(gateway.startPage());
    QVERIFY(page);
    QCOMPARE(page->status, status);
    const QString html = pageText(*page);
    QVERIFY2(!html.contains(gone), qPrintable(html));
    // Location must be the added path resolved against the start page. For example, "/moved/"
    // gives the start page's scheme and host followed by "/moved/".
    if (status == 302)
        QCOMPARE(QString::fromStdString(page->get_header_value("Location")),
                 QUrl(gateway.startPage()).resolved(QUrl(added)).toString());
    else
        QVERIFY2(html.contains(added), qPrintable(html));
    // The page the change leads to is loaded with the changed page's cookie. It must answer 200
    // with the expected content type and contain followHas.
    if (!follow.isEmpty()) {
        const httplib::Result next =
            get(QUrl(gateway.startPage()).resolved(QUrl(follow)).toString(),
                {{"Cookie", cookieOf(*page).toStdString()}});
        QVERIFY(next);
        QCOMPARE(next->status, 200);
        QVERIFY(
            QString::fromStdString(next->get_header_value("Content-Type")).startsWith(followType));
        QVERIFY(pageText(*next).contains(followHas));
    }
    // Every other gateway keeps its page.
    const httplib::Result other = get(siteForId(u"mts"_s)->gateway().startPage());
    QVERIFY(other);
    QVERIFY(pageText(*other).contains(u"<textarea name=\"tbMessage\""_s));
}

void TestGatesim::pageChange_offPutsPagesBack()
{
    // Several changes can be set at once, separated by commas. "id:off" removes just that
    // gateway's change and puts its page back.
    QCOMPARE(control(u"/control/set?change=megafon-volga:renamed,tele2:captcha"_s)->status, 200);
    QCOMPARE(control(u"/control/set?change=megafon-volga:off"_s)->status, 200);
    QCOMPARE(state()[u"switches"][u"change"].toObject(), (QJsonObject{{u"tele2"_s, u"captcha"_s}}));
    QVERIFY(pageText(*get(siteForId(u"megafon-volga"_s)->gateway().startPage()))
                .contains(u"class=\"InputText\" name=\"code\""_s));
    // "off" on its own clears every change.
    QCOMPARE(control(u"/control/set?change=off"_s)->status, 200);
    QVERIFY(state()[u"switches"][u"change"].toObject().isEmpty());
    // An unknown kind or an unknown gateway is refused with 400 and leaves no change behind.
    QCOMPARE(control(u"/control/set?change=mts:bogus"_s)->status, 400);
    QCOMPARE(control(u"/control/set?change=nosuch:renamed"_s)->status, 400);
    QVERIFY(state()[u"switches"][u"change"].toObject().isEmpty());
}

void TestGatesim::homeSite_servesItsPages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("contains");

    // Banners 1 to 4, each of whose pages must refer to its own picture path.
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("banner %d", n)
            << QString::fromUtf16(HomeSite::BannerPathPrefix) + QString::number(n) +
                   QString::fromUtf16(HomeSite::BannerPathSuffix)
            << u"text/html"_s << QStringLiteral("/zvrk/img/rb%1.png").arg(n);
    QTest::newRow("banner picture") << u"/zvrk/img/rb2.png"_s << u"image/png"_s << QString();
    QTest::newRow("text banner") << QString::fromUtf16(HomeSite::TextBannerPath) << u"text/html"_s
                                 << u"Zovrik"_s;
    QTest::newRow("counter") << QString::fromUtf16(HomeSite::CounterPath) << u"text/html"_s
                             << u"window.open("_s;
    QTest::newRow("download") << QString::fromUtf16(HomeSite::DownloadPath)
                              << u"application/octet-stream"_s << QString();
}

// An empty contains always matches in QString::contains, so rows without text check only status
// and content type.
void TestGatesim::homeSite_servesItsPages()
{
    QFETCH(QString, path);
    QFETCH(QString, contentType);
    QFETCH(QString, contains);
    const httplib::Result reply =
        get(QStringLiteral("http://") + QString::fromUtf16(HomeSite::Host) + path);
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QVERIFY(
        QString::fromStdString(reply->get_header_value("Content-Type")).startsWith(contentType));
    QVERIFY(pageText(*reply).contains(contains));
}

void TestGatesim::updatePage_carriesBuildFromSwitch_data()
{
    // build is the value of the update_build switch. digits is every digit the visible text may
    // hold.
    QTest::addColumn<QString>("build");  // empty: the start value
    QTest::addColumn<QString>("digits"); // every digit of the page's text; empty: no marker

    QTest::newRow("start value") << QString() << u"130"_s;
    QTest::newRow("newer") << u"131"_s << u"131"_s;
    QTest::newRow("beyond 32 bits") << u"99999999999"_s << u"99999999999"_s;
    QTest::newRow("no marker") << u"none"_s << QString();
}

void TestGatesim::updatePage_carriesBuildFromSwitch()
{
    QFETCH(QString, build);
    QFETCH(QString, digits);
    // The start value row sets no switch and relies on the reset in init.
    if (!build.isEmpty())
        QCOMPARE(control(u"/control/set?update_build="_s + build)->status, 200);
    const httplib::Result reply =
        get(QStringLiteral("http://") + QString::fromUtf16(HomeSite::Host) +
            QString::fromUtf16(HomeSite::UpdatePath));
    QVERIFY(reply);
    // The visible text: the body without its tags.
    QString text = pageText(*reply);
    // Everything before "<body" is dropped and the tags are removed, which leaves the visible
    // text.
    text = text.mid(text.indexOf(u"<body"_s)).remove(QRegularExpression(u"<[^>]*>"_s));
    // The marker must be followed directly by the digits when digits are expected, and must be
    // absent when they are not.
    QCOMPARE(text.contains(QString::fromUtf16(HomeSite::UpdateMarker) + digits), !digits.isEmpty());
    QCOMPARE(text.contains(QString::fromUtf16(HomeSite::UpdateMarker)), !digits.isEmpty());
    // Removing every non-digit must leave exactly the build. For example, 131 gives "131", and no
    // other digit appears in the visible text. The 11-digit row is larger than a 32-bit int can
    // hold, and it must come back whole.
    QCOMPARE(text.remove(QRegularExpression(u"\\D"_s)), digits);
}

void TestGatesim::control_rejectsBadSwitchesWhole()
{
    // One good switch and one bad switch together are refused with 400, and neither is applied.
    // That is why submit_delay_ms is still 0 afterwards.
    const httplib::Result bad = control(u"/control/set?submit_delay_ms=50&framed=nosuch"_s);
    QVERIFY(bad);
    QCOMPARE(bad->status, 400);
    QCOMPARE(control(u"/control/set?bogus=1"_s)->status, 400);
    // A non-numeric error number is refused as well.
    QCOMPARE(control(u"/control/set?error=mts:x"_s)->status, 400);
    QCOMPARE(state()[u"switches"][u"submit_delay_ms"].toInt(), 0);

    // A name no gateway has: refused with the names there are, on the command line too.
    const QString names =
        u"(the gateways are mts, beeline, megafon-moscow, megafon-centre, megafon-northwest, "
        u"megafon-caucasus, megafon-volga, megafon-ural, megafon-siberia, megafon-fareast, "
        u"tele2)"_s;
    // The error body lists every gateway name after the unknown one.
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(bad->body))[u"error"].toString(),
             u"unknown gateway \"nosuch\" "_s + names);
    QProcess started;
    // The same unknown-name check applies to --change on the command line. It ends the process
    // with code 2 and the same message on stderr.
    started.start(QStringLiteral(ZOVRIK_GATESIM), {u"--change"_s, u"megafon4:renamed"_s});
    QVERIFY(started.waitForFinished());
    QCOMPARE(started.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(started.readAllStandardError()),
             u"zovrik-gatesim: unknown gateway \"megafon4\" "_s + names + u'\n');
}

void TestGatesim::unknownHost_badGateway()
{
    // A host that is not one of the simulated sites is answered with 502 by the proxy.
    const httplib::Result reply = get(u"http://www.example-nowhere.ru/"_s);
    QVERIFY(reply);
    QCOMPARE(reply->status, 502);
}

// Runs the tests without a GUI. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(TestGatesim)
#include "tst_gatesim.moc"
