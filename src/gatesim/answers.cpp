/*
 * Chooses the answer page a gateway gives to a form submission, from a table of eleven gateways'
 * sentences keyed by site id. reservedNumberAnswer reads a requested answer number from the phone
 * field, and chooseAnswer turns that number, or the code check when none is given, into a named
 * sentence. A requested number overrides the code check. An unknown site id, or a number the
 * gateway has no sentence for, gives the generic unknown page.
 */
#include "gatesim/answers.h"

#include <QRegularExpression>

#include <array>

namespace {

// The sentences of each gateway's answer pages. Each holds exactly one of the phrases that the
// program looks for, and none of the gateway's other phrases.
struct Phrases
{
    // This is compared whole against the site id given to chooseAnswer.
    const char16_t* id;
    const char16_t* success;
    const char16_t* badCode;
    const char16_t* error1; // nullptr: the gateway has no such answer
    const char16_t* error2;
};

// clang-format off
constexpr std::array<Phrases, 11> phrases{{
    {u"mts", u"Сообщение было успешно отправлено.",
     u"Ошибка: код не совпадает с указанным на картинке.", nullptr, nullptr},
    {u"beeline", u"Ваша заявка на отправку SMS-сообщения принята.",
     u"Неверно указан код подтверждения. Попробуйте еще раз.",
     u"Вы уже отправляли сообщение, повторите отправку сообщения через минуту.", nullptr},
    {u"megafon-moscow", u"Ваше SMS поставлено в очередь. Проверить статус доставки можно позже.",
     u"Вы неправильно ввели код подтверждения.", nullptr, nullptr},
    {u"megafon-centre", u"Результат отправки сообщения: доставляется.",
     u"Ошибка: вы ввели неверное число.",
     u"К сожалению, на этот номер нельзя отослать SMS.", nullptr},
    {u"megafon-northwest", u"Спасибо! Ваше сообщение будет доставлено в ближайшее время.",
     u"Код введен неверно, попробуйте еще раз.", nullptr, nullptr},
    {u"megafon-caucasus", u"Ваше сообщение отправлено.",
     u"Неверный код. Повторите ввод.", nullptr, nullptr},
    {u"megafon-volga", u"Ваше сообщение поставлено в очередь на отправку.",
     u"Ошибка: число не совпадает с числом на изображении.",
     u"На указанный номер телефона отправка SMS не возможна.",
     u"Не более трех сообщений за десять минут с одного IP-адреса."},
    {u"megafon-ural", u"Сообщение отправлено.",
     u"Неверный код картинки.", nullptr, nullptr},
    {u"megafon-siberia", u"Ваше сообщение принято к отправке.",
     u"Вы ввели некорректный защитный код.", nullptr, nullptr},
    {u"megafon-fareast", u"Ваше сообщение помещено в очередь на отправку.",
     u"Неверный код подтверждения.", nullptr, nullptr},
    {u"tele2", u"Сообщение принято к отправке.",
     u"Вы ввели неверный код.",
     u"На данный номер отправка сообщений запрещена.",
     u"Слишком много сообщений с вашего адреса, попробуйте позже."},
}};
// clang-format on

constexpr char16_t unknownSentence[] = u"Сервис временно недоступен. Попробуйте позже.";

} // namespace

int reservedNumberAnswer(const QString& phoneField)
{
    // The pattern is anchored at the end: "+79160000002" ends in six zeros and 2, giving 2. An
    // ending of seven zeros gives 0, which is the unknown page.
    static const QRegularExpression reserved(QStringLiteral("000000(\\d)$"));
    const QRegularExpressionMatch match = reserved.match(phoneField);
    return match.hasMatch() ? match.captured(1).toInt() : NoRequestedAnswer;
}

Answer chooseAnswer(const QString& siteId, bool codeOk, int requested)
{
    // There is no break, so a duplicated id would let the last row win. The table's ids all
    // differ, so at most one row matches.
    const Phrases* row = nullptr;
    for (const Phrases& candidate : phrases)
        if (QString::fromUtf16(candidate.id) == siteId)
            row = &candidate;
    const Answer unknown{QStringLiteral("unknown"), QString::fromUtf16(unknownSentence)};
    if (!row)
        return unknown;
    // The code check decides only when no answer number was requested.
    if (requested == NoRequestedAnswer)
        return codeOk ? Answer{QStringLiteral("success"), QString::fromUtf16(row->success)}
                      : Answer{QStringLiteral("badcode"), QString::fromUtf16(row->badCode)};
    // Only 1 and 2 have columns. 0, 3 or more, or a gateway's missing sentence all give nullptr:
    // "mts" with 1 is unknown, while "tele2" with 2 gives "error2".
    const char16_t* error = requested == 1 ? row->error1 : requested == 2 ? row->error2 : nullptr;
    if (!error)
        return unknown;
    return {QStringLiteral("error%1").arg(requested), QString::fromUtf16(error)};
}
