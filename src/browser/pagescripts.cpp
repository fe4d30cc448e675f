#include "browser/pagescripts.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// The items of `args` as a comma-separated list of JSON literals.
QString jsonArgs(const QJsonArray& args)
{
    const QString array = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// Wraps a function literal into a call with JSON arguments that never throws out of the page.
QString call(const QString& function, const QJsonArray& args = {})
{
    return uR"JS((function () {
  try { return { ok: (%1)(%2) }; }
  catch (e) { return { error: String(e && e.message || e) || 'script error' }; }
})())JS"_s.arg(function, jsonArgs(args));
}

// Fetches element i of `all`, failing loudly past the end. An SVG element's className is an
// object and its title may be missing, so both fall back to the attribute.
const QString elementAt = uR"JS(function elementAt(i) {
  var e = document.all[i];
  if (!e) throw new RangeError('no element at position ' + i);
  return e;
})JS"_s;

const QString classOf = uR"JS(function classOf(e) {
  return typeof e.className === 'string' ? e.className : (e.getAttribute('class') || '');
})JS"_s;

const QString describe = uR"JS(function describe(e) {
  %1
  var title = typeof e.title === 'string' ? e.title : (e.getAttribute('title') || '');
  return [e.tagName, classOf(e), title, String(e)];
})JS"_s.arg(classOf);

} // namespace

namespace PageScripts {

QString documentCompleteWatcher(const QString& marker)
{
    return uR"JS((function (marker) {
  addEventListener('load', function (event) {
    if (event.target !== document) return;
    console.log(marker + (window === window.top ? 'T' : 'F') + location.href);
  });
})(%1);)JS"_s.arg(jsonArgs({marker}));
}

QString changeCounter()
{
    // Mutation records reach the observer after the task that made them; takeRecords() counts
    // those still on their way, so a count read in a call covers every change before it.
    return uR"JS((function () {
  var changes = 0;
  var observer = new MutationObserver(function (records) { changes += records.length; });
  observer.observe(document, { childList: true, subtree: true, attributes: true,
                               attributeFilter: ['class'] });
  window.__documentChanges = function () { return changes += observer.takeRecords().length; };
})();)JS"_s;
}

QString noTextSelection()
{
    // A constructed sheet is adopted by the document without becoming an element of `all`.
    return uR"JS((function () {
  var sheet = new CSSStyleSheet();
  sheet.replaceSync('* { user-select: none !important; -webkit-user-select: none !important; }');
  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
})();)JS"_s;
}

QString plainImageDocument()
{
    // The engine styles its image document inline and sets the picture's size when it shrinks
    // it; an adopted sheet with !important outranks both without touching the document.
    return uR"JS((function () {
  if (!/^image\//.test(document.contentType)) return;
  var sheet = new CSSStyleSheet();
  sheet.replaceSync(
    'html, body { margin: 0 !important; padding: 0 !important; background: #fff !important; }' +
    ' img { display: block !important; margin: 0 !important; width: auto !important;' +
    ' height: auto !important; max-width: none !important; max-height: none !important;' +
    ' background: transparent !important; transition: none !important;' +
    ' cursor: default !important; pointer-events: none !important; }');
  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
})();)JS"_s;
}

QString hasDocument()
{
    return call(u"function () { return !!document.documentElement; }"_s);
}

QString frameCount()
{
    return call(u"function () { return window.frames.length; }"_s);
}

QString imageCount()
{
    return call(u"function () { return document.images.length; }"_s);
}

QString imageSrc(int index)
{
    return call(uR"JS(function (i) {
  var img = document.images[i];
  if (!img) throw new RangeError('no image at position ' + i);
  return img.src;
})JS"_s,
                {index});
}

QString images()
{
    return call(
        u"function () { return Array.from(document.images, function (img) { return img.src; }); }"_s);
}

QString allCount()
{
    return call(u"function () { return document.all.length; }"_s);
}

QString elementWithin(int index)
{
    return call(uR"JS(function (i) {
  %1
  if (i < 0) throw new RangeError('no element at position ' + i);
  return i < document.all.length ? describe(document.all[i]) : null;
})JS"_s.arg(describe),
                {index});
}

QString attributes(int index)
{
    return call(uR"JS(function (i) {
  %1
  var all = {};
  Array.from(elementAt(i).attributes, function (a) { all[a.name] = a.value; });
  return all;
})JS"_s.arg(elementAt),
                {index});
}

QString allElements()
{
    return call(uR"JS(function () {
  %1
  return Array.from(document.all, describe);
})JS"_s.arg(describe));
}

QString documentChanges()
{
    return call(uR"JS(function () {
  return typeof window.__documentChanges === 'function' ? window.__documentChanges() : null;
})JS"_s);
}

QString elementSnapshot()
{
    return call(uR"JS(function () {
  %1
  if (typeof window.__documentChanges !== 'function') return null;
  var elements = Array.from(document.all, function (e) { return [e.tagName, classOf(e)]; });
  return { changes: window.__documentChanges(), elements: elements };
})JS"_s.arg(classOf));
}

QString fillForm(const QJsonArray& values, const QJsonValue& clickIndex)
{
    return call(uR"JS(function (values, clickIndex) {
  %1
  values.forEach(function (v) { elementAt(v[0]).value = v[1]; });
  if (clickIndex === null) return true;
  var e = elementAt(clickIndex);
  if (typeof e.click !== 'function')
    throw new TypeError('element ' + clickIndex + ' cannot be clicked');
  e.click();
  return true;
})JS"_s.arg(elementAt),
                {values, clickIndex});
}

QString pageText()
{
    return call(uR"JS(function () {
  var root = document.documentElement;
  return root && typeof root.innerText === 'string' ? root.innerText : '';
})JS"_s);
}

QString shownPicture()
{
    return call(uR"JS(function () {
  var img = document.images[0];
  if (!/^image\//.test(document.contentType) || !img) return null;
  return [document.contentType, img.naturalWidth, img.naturalHeight];
})JS"_s);
}

QString evaluate(const QString& code)
{
    // Indirect eval runs the code in the window's global scope, as the page's own scripts run.
    return call(uR"JS(function (code) {
  var result = (0, eval)(code);
  var kind = typeof result;
  if (kind === 'undefined' || kind === 'function' || kind === 'symbol') return null;
  try { return JSON.parse(JSON.stringify(result)); } catch (e) { return String(result); }
})JS"_s,
                {code});
}

} // namespace PageScripts
