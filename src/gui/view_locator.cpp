/*
 * Picks a view by the object's run-time type through qobject_cast, so a class derived from
 * MainWindowViewModel gets the main window too.
 */
#include "gui/view_locator.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include "gui/Views/main_window.h"
#include "gui/main_window_view_model.h"

namespace facetry {

bool ViewLocator::Match(const QObject* data)
{
    return qobject_cast<const MainWindowViewModel*>(data) != nullptr;
}

QObject* ViewLocator::Build(QObject* data, QQmlEngine& engine)
{
    if (data == nullptr) {
        return nullptr;
    }
    if (auto* viewModel = qobject_cast<MainWindowViewModel*>(data)) {
        return new MainWindow(engine, *viewModel);
    }
    // The fallback is loaded from the compiled-in resources, and its text is set while the item is
    // being created.
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Facetry/Gui/NotFoundView.qml")));
    const QString typeName = QString::fromLatin1(data->metaObject()->className());
    return component.createWithInitialProperties({{QStringLiteral("text"), QStringLiteral("Not Found: ") + typeName}});
}

}  // namespace facetry
