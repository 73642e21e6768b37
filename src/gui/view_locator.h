#pragma once

// Finds the view for a view model: the main window for a MainWindowViewModel, a
// "Not Found: <type>" text for anything else.

#include <QObject>

class QQmlEngine;

namespace facetry {

class ViewLocator {
public:
    // True exactly for a MainWindowViewModel.
    static bool Match(const QObject* data);
    // Null gives null; a MainWindowViewModel a new MainWindow bound to it (the view model
    // must outlive the window); any other object a text item reading "Not Found: " and the
    // object's type name. The caller owns the result.
    static QObject* Build(QObject* data, QQmlEngine& engine);
};

}  // namespace facetry
