#pragma once
// The QML engine fetches nothing by itself. Pictures, voice files and
// attachments come through the session's authenticated fetcher; any address
// that reaches the engine's own loaders (a picture in text, an image source, a
// request from a script) is refused before a connection is made, so a name
// from outside can never make the viewer reveal itself to a third party.
class QQmlEngine;

namespace tavrin_app {

// Gives `engine` network access that refuses every request. Call before the
// engine loads anything.
void closeEngineNetwork(QQmlEngine& engine);

}  // namespace tavrin_app
