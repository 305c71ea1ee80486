// The application's QML modules are static plugins: a test that loads the
// views imports them once, here, at file scope, however many of its batch's
// files include this.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)
