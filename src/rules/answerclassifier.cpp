/*
 * Holds each built-in gateway's answer phrases, keyed by gateway name, and classifies an answer
 * page. The catalogue fetches these phrases through builtInAnswers when it builds its gateways.
 * ClassifyAnswer reads them back through findGateway, so a catalogue that has been replaced brings
 * its own phrases. A row holds a phrase, an optional alternative, and either no message, which
 * means acceptance, or a failure message.
 */
#include "rules/answerclassifier.h"

#include <QHash>

using namespace Qt::StringLiterals;

const QString BadCodeText = u"Неверно введен защитный код."_s;

namespace {

// An empty message marks an acceptance row.
const std::optional<QString> accepted = std::nullopt;
const QString numberRefused = u"Ошибка: на этот номер нельзя отослать SMS."_s;

// In the order they are tested for each gateway.
QHash<QString, QList<AnswerPhrase>> makeBuiltInAnswers()
{
    // clang-format off
    return {
        {u"mts"_s, {
            {u"код не совпадает с указанным на картинке"_s, {}, BadCodeText},
            {u"Сообщение было успешно отправлено"_s, {}, accepted},
        }},
        {u"beeline"_s, {
            {u"Неверно указан код подтверждения"_s, {}, BadCodeText},
            {u"заявка на отправку SMS-сообщения принята"_s, {}, accepted},
            {u"повторите отправку сообщения через минуту"_s, {}, u"Ошибка: не более 1 сообщения в минуту."_s},
        }},
        {u"megafon-moscow"_s, {
            {u"неправильно ввели код подтверждения"_s, {}, BadCodeText},
            {u"Проверить статус"_s, {}, accepted},
        }},
        {u"megafon-centre"_s, {
            {u"вы ввели неверное число"_s, {}, BadCodeText},
            {u"Результат отправки сообщения"_s, {}, accepted},
            {u"на этот номер нельзя отослать SMS"_s, {}, numberRefused},
        }},
        {u"megafon-northwest"_s, {
            {u"Код введен неверно"_s, {}, BadCodeText},
            {u"Ваше сообщение будет доставлено"_s, {}, accepted},
        }},
        {u"megafon-caucasus"_s, {
            {u"Неверный код"_s, {}, BadCodeText},
            {u"Ваше сообщение отправлено"_s, {}, accepted},
        }},
        {u"megafon-volga"_s, {
            {u"число не совпадает с числом на изображении"_s, {}, BadCodeText},
            {u"сообщение поставлено в очередь на отправку"_s, {}, accepted},
            {u"На указанный номер телефона отправка SMS не возможна"_s, {}, numberRefused},
            {u"с одного IP-адреса"_s, {}, u"Ошибка: не более 3-х сообщений за 10 минут."_s},
        }},
        {u"megafon-ural"_s, {
            {u"Неверный код картинки"_s, {}, BadCodeText},
            {u"Сообщение отправлено"_s, {}, accepted},
        }},
        {u"megafon-siberia"_s, {
            {u"ввели некорректный защитный код"_s, {}, BadCodeText},
            {u"принято к отправке"_s, {}, accepted},
        }},
        {u"megafon-fareast"_s, {
            {u"Неверный код подтверждения"_s, {}, BadCodeText},
            {u"сообщение помещено в очередь"_s, {}, accepted},
        }},
        {u"tele2"_s, {
            {u"неверный код"_s, {}, BadCodeText},
            {u"принято к отправке"_s, u"сообщение успешно отправлено"_s, accepted},
            {u"На данный номер отправка сообщений запрещена"_s, {}, u"Ошибка: запрещ. на данный номер."_s},
            {u"Слишком много сообщений"_s, {}, u"Ошибка: превышен лимит сообщений."_s},
        }},
    };
    // clang-format on
}

// An empty phrase never matches, so a row whose alternative is left empty can match only on its
// main phrase.
bool occurs(const QString& pageText, const QString& phrase)
{
    return !phrase.isEmpty() && pageText.contains(phrase);
}

} // namespace

QList<AnswerPhrase> builtInAnswers(const QString& gatewayName)
{
    // Built once, on the first call, and then shared; a name not in the table gives an empty list.
    static const QHash<QString, QList<AnswerPhrase>> answers = makeBuiltInAnswers();
    return answers.value(gatewayName);
}

bool ClassifyAnswer(int operatorIndex, int regionIndex, const QString& pageText,
                    QString& statusText)
{
    const Gateway* gateway = findGateway(operatorIndex, regionIndex);
    if (!gateway)
        return false;
    // No row ends the loop. A tele2 page holding both "принято к отправке" and "Слишком много
    // сообщений" returns true, with statusText set to the message-limit error.
    bool result = false;
    for (const AnswerPhrase& row : gateway->answers) {
        // A row matches on either its phrase or its alternative, so tele2's acceptance row counts
        // for either of its two texts.
        if (!occurs(pageText, row.phrase) && !occurs(pageText, row.alternative))
            continue;
        if (row.message)
            statusText = *row.message;
        else
            result = true;
    }
    return result;
}
