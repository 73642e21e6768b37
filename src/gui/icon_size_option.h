#pragma once

// One output-size chip: a pixel size and whether it is selected.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

namespace facetry {

class IconSizeOption : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Size options belong to a view model")
    Q_PROPERTY(uint Size READ Size CONSTANT)
    Q_PROPERTY(QString DisplayName READ DisplayName CONSTANT)
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY IsSelectedChanged)

public:
    // `onChanged` runs after every effective change of IsSelected.
    IconSizeOption(std::uint32_t size, bool isSelected, std::function<void()> onChanged, QObject* parent = nullptr);

    std::uint32_t Size() const { return size_; }
    QString DisplayName() const;
    bool IsSelected() const { return isSelected_; }
    void SetIsSelected(bool value);

signals:
    void IsSelectedChanged();

private:
    std::uint32_t size_;
    bool isSelected_;
    std::function<void()> onChanged_;
};

}  // namespace facetry
