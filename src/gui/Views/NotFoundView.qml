import QtQuick

// What the view locator shows for a data context it has no view for.
Text {
    color: Theme.textPrimary
}
