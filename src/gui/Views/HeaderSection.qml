import QtQuick
import QtQuick.Layouts
import Facetry.Gui

// The header: the product's name, the version, the language button and the status badge in
// one row, and the subtitle under it.
ColumnLayout {
    id: header

    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    spacing: Theme.headerSpacing

    RowLayout {
        Layout.fillWidth: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.titleRowSpacing

            Text {
                Layout.alignment: Qt.AlignVCenter
                text: header.texts.WindowTitleText
                font.pointSize: Theme.fontTitle
                font.weight: Font.Bold
                color: Theme.textPrimary
            }

            Badge {
                Layout.alignment: Qt.AlignVCenter

                Text {
                    text: header.viewModel.AppVersion
                    font.pointSize: Theme.fontBadge
                    font.weight: Font.DemiBold
                    color: Theme.textMuted
                }
            }

            BadgeButton {
                Layout.alignment: Qt.AlignVCenter
                toolTipText: header.texts.LanguageToggleTooltip
                enabled: header.viewModel.ToggleLanguageCommand.CanExecute
                onClicked: header.viewModel.ToggleLanguageCommand.Execute()

                contentItem: Badge {
                    spacing: Theme.languageBadgeSpacing

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.languageGlyph
                        font.pointSize: Theme.fontGlyph
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.viewModel.CurrentLanguageBadgeText
                        font.pointSize: Theme.fontBadge
                        font.weight: Font.Bold
                        color: Theme.textSecondary
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }
        }

        Badge {
            Layout.alignment: Qt.AlignVCenter
            horizontalPadding: Theme.statusBadgePaddingH
            verticalPadding: Theme.statusBadgePaddingV
            pill: true
            spacing: Theme.statusBadgeSpacing
            color: Theme.statusBadge
            border.color: Theme.statusBadgeBorder

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.statusDotSize
                height: Theme.statusDotSize
                radius: Theme.statusDotSize / 2
                color: header.viewModel.StatusBrush
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: header.viewModel.StatusBadgeText
                font.pointSize: Theme.fontLabel
                font.weight: Font.Bold
                color: Theme.textStatus
            }
        }
    }

    Text {
        text: header.texts.AppSubtitle
        font.pointSize: Theme.fontBody
        color: Theme.textMuted
    }
}
