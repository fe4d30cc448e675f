#pragma once

#include <QJsonArray>
#include <QString>

// Every script the browser control injects into pages. Each function builds the source of one
// script; data goes in as JSON literals, never pasted into the source as text.
//
// Calls (everything but the two user scripts) evaluate to {ok: value} or {error: message}, so
// that a JavaScript error reaches the control as an answer instead of as nothing.
namespace PageScripts {

// User script for every frame: on the frame document's load event, logs `marker`, then "T" for
// the top frame or "F" for a subframe, then the document's address.
QString documentCompleteWatcher(const QString& marker);

// User script for every frame: counts the changes of the document that the form searches could
// see (elements added or removed, a class changed), for documentChanges() and elementSnapshot().
QString changeCounter();

// User script for every frame: forbids text selection without adding an element to the page.
QString noTextSelection();

// User script for every frame: a picture shown as a document of its own sits at its natural
// size in the top-left corner of a white page, without the engine's dark backdrop, centring,
// shrinking to fit or click-to-zoom. Other documents are left alone.
QString plainImageDocument();

QString hasDocument();
QString frameCount();
QString imageCount();
QString imageSrc(int index);
QString images();
QString allCount();
// Element `index` of `all` as [tagName, className, title, toString()], or null when `all` ends at
// or before it.
QString elementWithin(int index);
QString allElements();
// {name: value, ...} of every attribute element `index` of `all` has.
QString attributes(int index);
// The document's change count, or null in a document whose counter never started.
QString documentChanges();
// {changes, elements: [[tagName, className], ...]} of the whole `all` collection at one moment,
// or null in a document whose counter never started.
QString elementSnapshot();
// Writes [[index, value], ...] in order, then clicks element `clickIndex` unless it is null.
QString fillForm(const QJsonArray& values, const QJsonValue& clickIndex);
QString pageText();
// [type, natural width, natural height] of a picture shown as the document itself, or null for
// any other document.
QString shownPicture();
// For the page's own world: evaluates `code` as the window's script would, answering its value
// when JSON can carry it.
QString evaluate(const QString& code);

} // namespace PageScripts
