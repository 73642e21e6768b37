#pragma once

// Makes the window's layout from its QML, strictly. A layout that does not compile, an initial
// property it does not take, and every warning the engine reports while the object is made (a
// binding that reads a name the object it reads from does not have, a value of the wrong type
// for a property) fail the load: the error names what the engine said, and nothing is left
// behind. A misspelt text key or view-model property therefore stops the window at its first
// start instead of showing an empty label.

#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace facetry {

std::unique_ptr<QObject> LoadLayout(QQmlEngine& engine, const QUrl& url, const QVariantMap& initialProperties);

}  // namespace facetry
