#include "gatesim/gatewaysites.h"

#include <array>

// Each form below is laid out for the program's recipe of its gateway: the recipe walks the
// document's element collection (every element in document order) by tag, sometimes class, and
// by position relative to fields found before. One element per line, so the order is what you
// see; labels, images, line breaks and hidden inputs are elements too and are placed on purpose
// where a recipe's step must pass over them. The comment of each form says what every step finds.

namespace {

// MTS. Message: the first TEXTAREA. Phone: back from it, the first INPUT (tbPhone). Prefix: back
// from the phone, the SELECT. Code: forward from the message the 2nd INPUT (the translit box is
// the 1st). Submit: forward from the code the INPUT of class "aspbutton"; the reset button before
// it has another class.
constexpr char16_t mtsForm[] =
    uR"html(<input type="hidden" name="__VIEWSTATE" value="dDwtMTI3OTMzNDM4NDs7Pg==">
<label>Номер получателя:</label>
<select name="ddlPrefix">%OPTIONS%</select>
<input type="text" name="tbPhone" maxlength="7" size="8">
<label>Текст сообщения:</label>
<textarea name="tbMessage" rows="5" cols="40"></textarea>
<input type="checkbox" name="cbTranslit" value="1">
<label>Код на картинке:</label>
<img src="%CAPTCHA%" alt="">
<input type="text" name="tbCode" maxlength="6" size="8">
<input type="reset" class="button" value="Очистить">
<input type="submit" class="aspbutton" name="btnSend" value="Отправить">)html";

// BeeLine. Message: the first TEXTAREA of class exactly "stext" (the unnamed help box at the top
// has two classes and is passed over; the real one is written "SText"). Phone: back from the
// message the 4th INPUT (checkbox, two hidden fields, then the phone). Code: back from the phone
// the INPUT of class "btext"; the phone's own class is "PText", so the search goes on past it. The
// button submits through the page's onSend(), which marks the post with via=onSend.
constexpr char16_t beelineForm[] =
    uR"html(<textarea class="stext hint" rows="2" cols="40" readonly>Сообщение латиницей, не длиннее ста двадцати пяти знаков.</textarea>
<input type="hidden" name="via" value="">
<label>Код подтверждения:</label>
<img src="%CAPTCHA%" alt="">
<input type="text" class="btext" name="confirmCode" maxlength="6">
<label>Номер телефона (10 цифр):</label>
<input type="text" class="PText" name="phone" maxlength="10">
<input type="hidden" name="lang" value="ru">
<input type="hidden" name="encoding" value="cp1251">
<input type="checkbox" name="translit" value="1">
<label>Сообщение:</label>
<textarea class="SText" name="message" rows="5" cols="40"></textarea>
<input type="button" class="button" value="Отправить" onclick="onSend()">)html";

constexpr char16_t beelineScript[] = uR"js(function onSend() {
  var form = document.forms['smsForm'];
  form.elements['via'].value = 'onSend';
  form.submit();
})js";

// MegaFon Moscow: code field, prefix list, phone field, message area. Message: the first TEXTAREA.
// Phone: back from it the INPUT of class "textfield" (the hidden field between has no class).
// Prefix: back from the phone, the SELECT. Code: back from the prefix the INPUT of class
// "textfield", written "TextField". Submit: forward from the message the INPUT of class "submit";
// the clear button before it has class "button".
constexpr char16_t moscowForm[] = uR"html(<label>Код с картинки:</label>
<img src="%CAPTCHA%" alt="">
<input type="text" class="TextField" name="captcha_code" maxlength="6">
<label>Номер:</label>
<select name="prefix">%OPTIONS%</select>
<input type="text" class="textfield" name="phone" maxlength="7">
<input type="hidden" name="charset" value="windows-1251">
<label>Сообщение:</label>
<textarea name="text" rows="5" cols="40"></textarea>
<input type="button" class="button" value="Очистить">
<input type="submit" class="submit" name="send" value="Отправить">)html";

// MegaFon Centre. Message: the first TEXTAREA of class "textarea". Code: back from it the INPUT of
// class "input" (the number under the picture). Phone: back from the element before the code (the
// picture) the INPUT of class "input"; the hidden field on the way has no class. Submit: forward
// from the message the 2nd INPUT of class "submit" (the 1st is a clear button).
constexpr char16_t centreForm[] = uR"html(<label>Номер получателя (+7XXXXXXXXXX):</label>
<input type="text" class="input" name="phone" maxlength="12">
<input type="hidden" name="region" value="center">
<label>Введите число с картинки:</label>
<img src="%CAPTCHA%" alt="">
<input type="text" class="input" name="number" maxlength="6">
<label>Текст:</label>
<textarea class="textarea" name="message" rows="5" cols="40"></textarea>
<input type="button" class="submit" value="Очистить">
<input type="submit" class="submit" name="send" value="Отправить">)html";

// MegaFon North-West. Message: the first TEXTAREA. Phone: back from it the 2nd INPUT (the hidden
// language field is the 1st). Prefix: back from the phone, the SELECT. Code: forward from the
// message the 3rd INPUT (checkbox, hidden field, code). Submit: forward from two past the code:
// the hidden token right after the code is skipped, the search starts at the line break and
// finds the submit button.
constexpr char16_t northWestForm[] = uR"html(<label>Номер:</label>
<select name="pref">%OPTIONS%</select>
<input type="text" name="num" maxlength="7">
<input type="hidden" name="lang" value="rus">
<label>Текст сообщения:</label>
<textarea name="msg" rows="5" cols="40"></textarea>
<input type="checkbox" name="translit" value="1">
<input type="hidden" name="maxlen" value="160">
<img src="%CAPTCHA%" alt="">
<input type="text" name="picnum" maxlength="6">
<input type="hidden" name="token" value="a7f3c2">
<br>
<input type="submit" name="send" value="Отправить">)html";

// MegaFon North Caucasus. Message: the first TEXTAREA. Phone: back from it, the first INPUT.
// Code: forward from the message the 3rd INPUT (two alphabet radio buttons first). Submit:
// forward from two past the code: the link right after the code is skipped and the search
// starts at the submit button itself.
constexpr char16_t caucasusForm[] = uR"html(<label>Номер (10 цифр):</label>
<input type="text" name="phone" maxlength="10">
<label>Сообщение:</label>
<textarea name="message" rows="6" cols="40"></textarea>
<input type="radio" name="alphabet" value="lat" checked>
<label>латиница</label>
<input type="radio" name="alphabet" value="cyr">
<label>кириллица</label>
<img src="%CAPTCHA%" alt="">
<input type="text" name="imgcode" maxlength="6">
<a href="/sms">Другая картинка</a>
<input type="submit" name="send" value="Отправить">)html";

// MegaFon Volga. Message: the first TEXTAREA. Phone: back from it the INPUT of class "textfield".
// Prefix: back from the phone, the SELECT. Code: forward from the message the INPUT of class
// "inputtext", written "InputText" (the signature field before it is a "textfield"). Submit:
// forward from the code the 2nd INPUT of class "submit" (the 1st renews the picture).
constexpr char16_t volgaForm[] = uR"html(<label>Номер:</label>
<select name="prefix">%OPTIONS%</select>
<input type="text" class="textfield" name="number" maxlength="8">
<label>Текст:</label>
<textarea name="text" rows="5" cols="40"></textarea>
<label>Подпись:</label>
<input type="text" class="textfield" name="sign" maxlength="20">
<img src="%CAPTCHA%" alt="">
<input type="text" class="InputText" name="code" maxlength="6">
<input type="button" class="submit" value="Обновить картинку">
<input type="submit" class="submit" name="send" value="Отправить">)html";

// MegaFon Urals, the prefix is a text field. Message: the first TEXTAREA. Phone: back from it the
// INPUT of class "form". Prefix: back from the element before the phone (the dash) the INPUT of
// class "form". Code: forward from the message the 2nd INPUT of class "form" (the signature is
// the 1st). Submit: forward from the element after the code, which is the submit button itself.
constexpr char16_t uralsForm[] = uR"html(<label>Номер: +7</label>
<input type="text" class="form" name="code" maxlength="3" size="3">
<span>-</span>
<input type="text" class="form" name="number" maxlength="7">
<label>Сообщение:</label>
<textarea name="message" rows="5" cols="40"></textarea>
<label>Подпись:</label>
<input type="text" class="form" name="from" maxlength="20">
<img src="%CAPTCHA%" alt="">
<input type="text" class="form" name="check" maxlength="6">
<input type="submit" class="button" name="send" value="Отправить">)html";

// MegaFon Siberia, no prefix field (the code 923 is printed). Message: the first TEXTAREA. Phone:
// back from it, the first INPUT. Code: forward from the message, the first INPUT. Submit: from
// two past the code (the hidden session field right after the code is skipped; the count starts
// at the line break) the 2nd INPUT: the reset button, then the submit button.
constexpr char16_t siberiaForm[] = uR"html(<label>Номер: +7 923</label>
<input type="text" name="phone" maxlength="7">
<label>Текст сообщения:</label>
<textarea name="text" rows="5" cols="40"></textarea>
<img src="%CAPTCHA%" alt="">
<input type="text" name="antirobot" maxlength="6">
<input type="hidden" name="sid" value="5d41402a">
<br>
<input type="reset" value="Очистить">
<input type="submit" name="send" value="Отправить">)html";

// MegaFon Far East, no prefix field (the code 924 is printed). Message: the first TEXTAREA.
// Phone: back from it, the first INPUT. Code: forward from the message the 3rd INPUT (hidden
// region, checkbox, code). Submit: forward from two past the code: the button right after the
// code is skipped, the search starts at the submit button.
constexpr char16_t farEastForm[] = uR"html(<label>Номер: +7 924</label>
<input type="text" name="number" maxlength="7">
<label>Сообщение:</label>
<textarea name="message" rows="5" cols="40"></textarea>
<input type="hidden" name="region" value="prim">
<input type="checkbox" name="translit" value="1">
<img src="%CAPTCHA%" alt="">
<input type="text" name="code" maxlength="6">
<input type="button" value="Обновить картинку">
<input type="submit" name="send" value="Отправить">)html";

// TELE2. Message: the first TEXTAREA. Phone: back from it, the first INPUT. Prefix: back from the
// phone, the SELECT. Code: forward from the message, the first INPUT. Submit: forward from the
// element after the code: the tip text, then the submit button.
constexpr char16_t tele2Form[] =
    uR"html(<input type="hidden" name="__VIEWSTATE" value="/wEPDwUKMTY1NDU2MTA1Mg==">
<label>Номер:</label>
<select name="ctl00$prefix">%OPTIONS%</select>
<input type="text" name="ctl00$number" maxlength="7">
<label>Текст:</label>
<textarea name="ctl00$text" rows="5" cols="40"></textarea>
<img src="%CAPTCHA%" alt="">
<input type="text" name="ctl00$code" maxlength="6">
<span>Код с картинки</span>
<input type="submit" name="ctl00$send" value="Отправить">)html";

// Captcha addresses vary in letter case between gateways; the program matches ignoring case. The
// decoys come close to their gateway's pattern without containing it.
// clang-format off
constexpr std::array<GatewaySite, 11> sites{{
    {0, -1, u"МТС: отправка SMS", u"#e30611", u"/Send.aspx",
     u"http://SMS.MtsNet.ru/Pic.aspx", u"/ads/pic.aspx", u"7",
     u"ddlPrefix", u"tbPhone", u"tbMessage", u"tbCode", u"", mtsForm},
    {1, -1, u"Билайн: отправка SMS", u"#f7c600", u"/portal/comm/send_sms/send_result.sms",
     u"/portal/SEND/Confirm_Code/image.png", u"/portal/send/confirm_code.gif", nullptr,
     u"", u"phone", u"message", u"confirmCode", beelineScript, beelineForm},
    {2, 0, u"МегаФон Москва: SMS с сайта", u"#00985f", u"/sms/send/",
     u"/CAPTCHA/img.png", u"/img/captcha.gif", u"7",
     u"prefix", u"phone", u"text", u"captcha_code", u"", moscowForm},
    {2, 1, u"МегаФон Центр: SMS-шлюз", u"#00985f", u"/center/sms_gate/send.php",
     u"/INFO.PHP?type=code", u"/center/info.php", nullptr,
     u"", u"phone", u"message", u"number", u"", centreForm},
    {2, 2, u"МегаФон Северо-Запад: SMS", u"#00985f", u"/info/rus/sms/send",
     u"/info/rus/SmsPic.jpg", u"/info/rus/sms_pic.gif", u"",
     u"pref", u"num", u"msg", u"picnum", u"", northWestForm},
    {2, 3, u"МегаФон Кавказ: SMS", u"#00985f", u"/sms/send",
     u"/SVG-Images/code.png", u"/svg-images.png", nullptr,
     u"", u"phone", u"message", u"imgcode", u"", caucasusForm},
    {2, 4, u"МегаФон Поволжье: SMS", u"#00985f", u"/sms/send.php",
     u"/Sms_Code.php?r=1", u"/sms_code.gif", u"7",
     u"prefix", u"number", u"text", u"code", u"", volgaForm},
    {2, 5, u"МегаФон Урал: SMS", u"#00985f", u"/sms/send/",
     u"/img/SMS.GIF", u"/img/sms.png", nullptr,
     u"code", u"number", u"message", u"check", u"", uralsForm},
    {2, 6, u"МегаФон Сибирь: SMS", u"#00985f", u"/sendsms/send/",
     u"/AntiRobot/image.png", u"/antirobot.gif", nullptr,
     u"", u"phone", u"text", u"antirobot", u"", siberiaForm},
    {2, 7, u"МегаФон Дальний Восток: SMS", u"#00985f", u"/prim/sms/send/",
     u"/prim/SMS/Code/pic.png", u"/sms/codes.gif", nullptr,
     u"", u"number", u"message", u"code", u"", farEastForm},
    {3, -1, u"TELE2: SMS с сайта", u"#1f2229", u"/956/Send.aspx",
     u"/Controls/imagecode.aspx", u"/controls/ImageCode.gif", u"",
     u"ctl00$prefix", u"ctl00$number", u"ctl00$text", u"ctl00$code", u"", tele2Form},
}};
// clang-format on

} // namespace

const Gateway& GatewaySite::gateway() const
{
    // Every site stands for a catalogue row; the table above uses the catalogue's keys.
    return *findGateway(operatorIndex, regionIndex);
}

bool GatewaySite::isCaptchaAddress(const QString& absoluteUrl) const
{
    return absoluteUrl.toUpper().contains(gateway().captchaPattern().toUpper());
}

std::span<const GatewaySite> gatewaySites()
{
    return sites;
}

const GatewaySite* siteForHost(const QString& host)
{
    for (const GatewaySite& site : sites)
        if (site.gateway().host().compare(host, Qt::CaseInsensitive) == 0)
            return &site;
    return nullptr;
}

const GatewaySite* siteForId(const QString& id)
{
    for (const GatewaySite& site : sites)
        if (site.siteId() == id)
            return &site;
    return nullptr;
}
