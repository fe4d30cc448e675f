/*
 * Checks ClassifyAnswer, which reads an answer page's text for one gateway key and returns whether
 * the message was accepted, writing a status through its last argument when it recognises a
 * refusal. Each row names the gateway by operator and region index and embeds one phrase in
 * surrounding text. The rows show that a phrase must appear exactly, in its letter case and
 * spacing, that each gateway knows only its own phrases, and that a key with no gateway is never
 * accepted. A page holding both an acceptance and a bad-code phrase is accepted, yet its status is
 * still set.
 */
#include "rules/answerclassifier.h"

#include <QTest>

using namespace Qt::StringLiterals;

class ClassifyAnswerTest : public QObject
{
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
};

void ClassifyAnswerTest::classify_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status"); // empty: left as the caller set it

    // One bad-code status is shared: every gateway's bad-code row expects this same text.
    const QString badCode = u"Неверно введен защитный код."_s;
    // status defaults to empty, so rows for accepted pages and unrecognised pages expect the
    // caller's string to stay empty.
    const auto row = [](const char* name, int op, int region, const QString& page, bool accepted,
                        const QString& status = {}) {
        QTest::newRow(name) << op << region << page << accepted << status;
    };
    // Pages carry their phrases among other text, as the visible text of a real page does.
    const auto page = [](const QString& phrase) {
        // The phrase sits after other words and before a full stop, with CRLF line ends, so a
        // match must be found inside the text rather than at its start or as the whole page.
        return u"Отправка SMS\r\nВнимание: "_s + phrase + u". Спасибо!\r\n"_s;
    };

    row("MTS success", 0, -1, page(u"Сообщение было успешно отправлено"_s), true);
    row("MTS bad code", 0, -1, page(u"код не совпадает с указанным на картинке"_s), false, badCode);
    row("BeeLine success", 1, -1, page(u"заявка на отправку SMS-сообщения принята"_s), true);
    row("BeeLine bad code", 1, -1, page(u"Неверно указан код подтверждения"_s), false, badCode);
    row("BeeLine one a minute", 1, -1, page(u"повторите отправку сообщения через минуту"_s), false,
        u"Ошибка: не более 1 сообщения в минуту."_s);
    row("Moscow success", 2, 0, page(u"Проверить статус"_s), true);
    row("Moscow bad code", 2, 0, page(u"неправильно ввели код подтверждения"_s), false, badCode);
    row("Centre success", 2, 1, page(u"Результат отправки сообщения"_s), true);
    row("Centre bad code", 2, 1, page(u"вы ввели неверное число"_s), false, badCode);
    row("Centre number refused", 2, 1, page(u"на этот номер нельзя отослать SMS"_s), false,
        u"Ошибка: на этот номер нельзя отослать SMS."_s);
    row("North-West success", 2, 2, page(u"Ваше сообщение будет доставлено"_s), true);
    row("North-West bad code", 2, 2, page(u"Код введен неверно"_s), false, badCode);
    row("North Caucasus success", 2, 3, page(u"Ваше сообщение отправлено"_s), true);
    row("North Caucasus bad code", 2, 3, page(u"Неверный код"_s), false, badCode);
    // The phrase is only the start of a longer wording and still matches, so matching is by
    // containment.
    row("North Caucasus: contained in a longer phrase", 2, 3, page(u"Неверный код картинки"_s),
        false, badCode);
    row("Volga success", 2, 4, page(u"сообщение поставлено в очередь на отправку"_s), true);
    row("Volga bad code", 2, 4, page(u"число не совпадает с числом на изображении"_s), false,
        badCode);
    // Two refusal phrases appear on this page, and the expected status is the one assigned later,
    // so each match overwrites statusText instead of keeping the first.
    row("Volga: a later message replaces an earlier one", 2, 4,
        page(u"На указанный номер телефона отправка SMS не возможна, с одного IP-адреса"_s), false,
        u"Ошибка: не более 3-х сообщений за 10 минут."_s);
    row("Urals success", 2, 5, page(u"Сообщение отправлено"_s), true);
    row("Urals bad code", 2, 5, page(u"Неверный код картинки"_s), false, badCode);
    row("Siberia success", 2, 6, page(u"принято к отправке"_s), true);
    row("Siberia bad code", 2, 6, page(u"ввели некорректный защитный код"_s), false, badCode);
    row("Far East success", 2, 7, page(u"сообщение помещено в очередь"_s), true);
    row("Far East bad code", 2, 7, page(u"Неверный код подтверждения"_s), false, badCode);
    row("TELE2 success", 3, -1, page(u"принято к отправке"_s), true);
    row("TELE2 success, second phrase", 3, -1, page(u"сообщение успешно отправлено"_s), true);
    row("TELE2 bad code", 3, -1, page(u"неверный код"_s), false, badCode);
    row("TELE2 number barred", 3, -1, page(u"На данный номер отправка сообщений запрещена"_s),
        false, u"Ошибка: запрещ. на данный номер."_s);
    row("TELE2 too many", 3, -1, page(u"Слишком много сообщений"_s), false,
        u"Ошибка: превышен лимит сообщений."_s);

    // Both phrases on one page: the result is accepted, yet the bad-code status is still written,
    // so finding an acceptance phrase does not skip the status phrases.
    row("success and bad code together", 0, -1,
        page(u"код не совпадает с указанным на картинке. Сообщение было успешно отправлено"_s),
        true, badCode);
    row("TELE2: a phrase in other case does not match", 3, -1, page(u"Неверный код"_s), false);
    // A CRLF inside the phrase breaks the match, and the next row shows the same for a doubled
    // space, so the page's whitespace is not normalised before searching.
    row("a line break inside a phrase", 0, -1, page(u"Сообщение было\r\nуспешно отправлено"_s),
        false);
    row("a doubled space inside a phrase", 2, 5, page(u"Сообщение  отправлено"_s), false);
    row("no phrase", 3, -1, page(u"Сервис временно недоступен"_s), false);
    // An empty page matches nothing and leaves the status untouched.
    row("empty page", 0, -1, QString(), false);
    // A phrase that another gateway accepts is not accepted here, so the phrases are chosen by
    // key.
    row("the phrases of another gateway", 2, 6, page(u"Сообщение было успешно отправлено"_s),
        false);
    // A region given to an operator without regions is ignored rather than making the key invalid,
    // unlike operator 2 with region -1 or 8 below.
    row("region ignored outside MegaFon", 0, 4, page(u"Сообщение было успешно отправлено"_s), true);
    row("MegaFon without region", 2, -1, page(u"Проверить статус"_s), false);
    row("MegaFon region 8", 2, 8, page(u"Проверить статус"_s), false);
    // Operators -1 and 4 lie outside the four known ones, and even a phrase that another gateway
    // accepts gives false.
    row("no operator", -1, -1, page(u"принято к отправке"_s), false);
    row("operator 4", 4, -1, page(u"принято к отправке"_s), false);
}

void ClassifyAnswerTest::classify()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, page);
    QFETCH(bool, accepted);
    QFETCH(QString, status);

    // Starts empty so that an untouched string equals an empty expected status.
    QString statusText;
    QCOMPARE(ClassifyAnswer(op, region, page, statusText), accepted);
    QCOMPARE(statusText, status);
}

QTEST_GUILESS_MAIN(ClassifyAnswerTest)
#include "tst_classifyanswer.moc"
