#pragma once

// An observable list of QObjects for QML item lists. The list owns its items; adding
// raises row-insert notifications, clearing raises a model reset. Delegates reach the
// object through the role `item`.

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace facetry {

class ObjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to a view model")
    Q_PROPERTY(int count READ Count NOTIFY CountChanged)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit ObjectListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.isEmpty(); }
    Q_INVOKABLE QObject* at(int index) const;

    template <typename T>
    T* At(int index) const
    {
        return static_cast<T*>(items_.at(index));
    }

    // Takes ownership of `item` and appends it.
    void Append(QObject* item);

    // Empties the list and hands its items to the caller, who now owns them.
    QList<QObject*> TakeAll();

signals:
    void CountChanged();

private:
    QList<QObject*> items_;
};

}  // namespace facetry
