#include "rules/answerclassifier.h"

#include "rules/catalogue.h"

namespace {

struct AnswerPhrase
{
    int operatorIndex;
    int regionIndex; // -1 except for MegaFon
    const char16_t* phrase;
    const char16_t* alternative; // a second phrase with the same effect, or null
    const char16_t* message;     // null: the message was accepted
};

constexpr const char16_t* accepted = nullptr;
constexpr char16_t badCode[] = u"Неверно введен защитный код.";
constexpr char16_t numberRefused[] = u"Ошибка: на этот номер нельзя отослать SMS.";

// In the order they are tested for each gateway.
// clang-format off
constexpr AnswerPhrase phrases[] = {
    {Operator::Mts, -1, u"код не совпадает с указанным на картинке", nullptr, badCode},
    {Operator::Mts, -1, u"Сообщение было успешно отправлено", nullptr, accepted},

    {Operator::Beeline, -1, u"Неверно указан код подтверждения", nullptr, badCode},
    {Operator::Beeline, -1, u"заявка на отправку SMS-сообщения принята", nullptr, accepted},
    {Operator::Beeline, -1, u"повторите отправку сообщения через минуту", nullptr,
     u"Ошибка: не более 1 сообщения в минуту."},

    {Operator::Megafon, 0, u"неправильно ввели код подтверждения", nullptr, badCode},
    {Operator::Megafon, 0, u"Проверить статус", nullptr, accepted},

    {Operator::Megafon, 1, u"вы ввели неверное число", nullptr, badCode},
    {Operator::Megafon, 1, u"Результат отправки сообщения", nullptr, accepted},
    {Operator::Megafon, 1, u"на этот номер нельзя отослать SMS", nullptr, numberRefused},

    {Operator::Megafon, 2, u"Код введен неверно", nullptr, badCode},
    {Operator::Megafon, 2, u"Ваше сообщение будет доставлено", nullptr, accepted},

    {Operator::Megafon, 3, u"Неверный код", nullptr, badCode},
    {Operator::Megafon, 3, u"Ваше сообщение отправлено", nullptr, accepted},

    {Operator::Megafon, 4, u"число не совпадает с числом на изображении", nullptr, badCode},
    {Operator::Megafon, 4, u"сообщение поставлено в очередь на отправку", nullptr, accepted},
    {Operator::Megafon, 4, u"На указанный номер телефона отправка SMS не возможна", nullptr, numberRefused},
    {Operator::Megafon, 4, u"с одного IP-адреса", nullptr, u"Ошибка: не более 3-х сообщений за 10 минут."},

    {Operator::Megafon, 5, u"Неверный код картинки", nullptr, badCode},
    {Operator::Megafon, 5, u"Сообщение отправлено", nullptr, accepted},

    {Operator::Megafon, 6, u"ввели некорректный защитный код", nullptr, badCode},
    {Operator::Megafon, 6, u"принято к отправке", nullptr, accepted},

    {Operator::Megafon, 7, u"Неверный код подтверждения", nullptr, badCode},
    {Operator::Megafon, 7, u"сообщение помещено в очередь", nullptr, accepted},

    {Operator::Tele2, -1, u"неверный код", nullptr, badCode},
    {Operator::Tele2, -1, u"принято к отправке", u"сообщение успешно отправлено", accepted},
    {Operator::Tele2, -1, u"На данный номер отправка сообщений запрещена", nullptr, u"Ошибка: запрещ. на данный номер."},
    {Operator::Tele2, -1, u"Слишком много сообщений", nullptr, u"Ошибка: превышен лимит сообщений."},
};
// clang-format on

bool occurs(const QString& pageText, const char16_t* phrase)
{
    return phrase && pageText.contains(QStringView(phrase));
}

} // namespace

bool ClassifyAnswer(int operatorIndex, int regionIndex, const QString& pageText,
                    QString& statusText)
{
    const bool megafon = operatorIndex == Operator::Megafon;
    bool result = false;
    for (const AnswerPhrase& row : phrases) {
        if (row.operatorIndex != operatorIndex || (megafon && row.regionIndex != regionIndex))
            continue;
        if (!occurs(pageText, row.phrase) && !occurs(pageText, row.alternative))
            continue;
        if (row.message == accepted)
            result = true;
        else
            statusText = QString::fromUtf16(row.message);
    }
    return result;
}
