#pragma once

// The file and folder pickers. Each is a dialog in its own window, modal over the main
// window and centred on it. Where the platform theme offers the desktop's own dialog (the
// GTK or desktop-portal theme) that one is shown; otherwise Qt's widget dialog, in the
// details view, sized to fit the screen's free area at any scale, with a name column that
// keeps room for an ordinary name, in the window's dark colours and type size. The dialog's
// own words (buttons, labels, column headers) and the dates, sizes and types it lists follow
// the window's language.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWindow;

namespace facetry {

// One entry of the pictures picker's type list: `label` as it is shown, and the files with
// any of `extensions` ("png") in any letter case.
QString PickerFilter(const QString& label, const QStringList& extensions);

// Opens the picker for pictures over `owner`: several files may be chosen, `nameFilters`
// (made by PickerFilter) are offered in their order and the first is selected. `done` runs once, after the dialog
// has closed, with the chosen files in the order the dialog gives them (none when
// cancelled). The dialog deletes itself when it closes.
QFileDialog* OpenImageFilesPicker(QWindow* owner, const QString& title, const QStringList& nameFilters,
                                  std::function<void(const QList<QUrl>&)> done);

// Opens the picker for one folder over `owner`; `done` runs once with the chosen folder, or
// an empty address when cancelled.
QFileDialog* OpenFolderPicker(QWindow* owner, const QString& title, std::function<void(const QUrl&)> done);

// Opens the picker that asks where a new icon goes, over `owner`: it shows `suggestedPath`'s
// folder with its name filled in, lists `nameFilter` (made by PickerFilter), and asks before a
// chosen file is replaced. `done` runs once with the chosen file, or an empty address when
// cancelled.
QFileDialog* OpenIconSavePicker(QWindow* owner, const QString& title, const QString& nameFilter,
                                const QString& suggestedPath, std::function<void(const QUrl&)> done);

// Qt's own texts (dialog buttons, labels, column headers) and the names of file types in the
// window's current language: installs or removes the Japanese translation of Qt and sets the
// default locale. Called when the window's language changes and before a dialog is made.
void UseWindowLanguageForQtTexts();

}  // namespace facetry
