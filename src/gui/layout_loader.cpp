/*
 * Builds an object from QML and turns the problems reported on the way into one exception. Compile
 * errors end the load before an object is made; after that, engine warnings are gathered during
 * creation and joined with the component's own errors, and a single entry is enough to fail.
 */
#include "gui/layout_loader.h"

#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

#include <stdexcept>

namespace facetry {
namespace {

[[noreturn]] void Fail(const QUrl& url, const QStringList& problems)
{
    throw std::runtime_error("the window layout " + url.toString().toStdString() + " could not be loaded:\n" +
                             problems.join(u'\n').toStdString());
}

QStringList Describe(const QList<QQmlError>& errors)
{
    QStringList lines;
    for (const QQmlError& error : errors) {
        lines.append(error.toString());
    }
    return lines;
}

}  // namespace

std::unique_ptr<QObject> LoadLayout(QQmlEngine& engine, const QUrl& url, const QVariantMap& initialProperties)
{
    QQmlComponent component(&engine, url);
    if (component.isError()) {
        Fail(url, Describe(component.errors()));
    }
    // The engine reports binding failures while the object is made, one by one, as it meets them.
    QStringList problems;
    // The lambda refers to the local list, so the connection has to be cut before this function
    // returns.
    const QMetaObject::Connection listening = QObject::connect(
        &engine, &QQmlEngine::warnings, &engine, [&problems](const QList<QQmlError>& warnings) {
            problems.append(Describe(warnings));
        });
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initialProperties));
    QObject::disconnect(listening);
    if (component.isError()) {
        problems.append(Describe(component.errors()));
    }
    // Without this entry a missing object with no message would be returned as a success.
    if (object == nullptr && problems.isEmpty()) {
        problems.append(QStringLiteral("the component made no object"));
    }
    if (!problems.isEmpty()) {
        object.reset();
        Fail(url, problems);
    }
    return object;
}

}  // namespace facetry
