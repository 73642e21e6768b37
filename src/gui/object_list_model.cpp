/*
 * Keeps item ownership, row notifications and the count in step. Append parents an item to the
 * model and announces one new row; TakeAll undoes both for the whole list inside a single reset.
 */
#include "gui/object_list_model.h"

#include <utility>

namespace facetry {

ObjectListModel::ObjectListModel(QObject* parent) : QAbstractListModel(parent) {}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= Count() || role != ItemRole) {
        return {};
    }
    return QVariant::fromValue(items_.at(index.row()));
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

QObject* ObjectListModel::at(int index) const
{
    return index >= 0 && index < Count() ? items_.at(index) : nullptr;
}

void ObjectListModel::Append(QObject* item)
{
    // As parent, the model deletes the item along with itself, until TakeAll clears the parent
    // again.
    item->setParent(this);
    beginInsertRows(QModelIndex(), Count(), Count());
    items_.append(item);
    endInsertRows();
    emit CountChanged();
}

QList<QObject*> ObjectListModel::TakeAll()
{
    // Returning early spares views a reset and a CountChanged when nothing would change.
    if (items_.isEmpty()) {
        return {};
    }
    beginResetModel();
    QList<QObject*> taken = std::exchange(items_, {});
    endResetModel();
    for (QObject* item : taken) {
        item->setParent(nullptr);
    }
    emit CountChanged();
    return taken;
}

}  // namespace facetry
