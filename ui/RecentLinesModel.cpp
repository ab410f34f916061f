#include "ui/RecentLinesModel.h"

RecentLinesModel::RecentLinesModel(QObject* parent) : QAbstractListModel(parent) {}

void RecentLinesModel::setSourceModel(QAbstractItemModel* model)
{
    if (model == m_source)
        return;
    beginResetModel();
    if (m_source)
        m_source->disconnect(this);
    m_source = model;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::rowsInserted, this,
                &RecentLinesModel::sourceRowsInserted);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &RecentLinesModel::sourceRowsAboutToBeRemoved);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this,
                &RecentLinesModel::sourceRowsRemoved);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &RecentLinesModel::sourceDataChanged);
        connect(m_source, &QAbstractItemModel::modelReset, this, &RecentLinesModel::reset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &RecentLinesModel::reset);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, &RecentLinesModel::reset);
    }
    count = std::min(m_limit, sourceCount());
    start = sourceCount() - count;
    endResetModel();
    emit sourceModelChanged();
}

void RecentLinesModel::setLimit(int limit)
{
    limit = std::max(1, limit);
    if (limit == m_limit)
        return;
    m_limit = limit;
    reset();
    emit limitChanged();
}

int RecentLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count;
}

QVariant RecentLinesModel::data(const QModelIndex& index, int role) const
{
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return m_source->data(m_source->index(start + index.row(), 0), role);
}

QHash<int, QByteArray> RecentLinesModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QAbstractListModel::roleNames();
}

int RecentLinesModel::sourceCount() const
{
    return m_source ? m_source->rowCount() : 0;
}

void RecentLinesModel::reset()
{
    beginResetModel();
    count = std::min(m_limit, sourceCount());
    start = sourceCount() - count;
    endResetModel();
}

void RecentLinesModel::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < start + count) {
        // Only appends keep our rows where they were.
        reset();
        return;
    }
    const int inserted = last - first + 1;
    const int newCount = std::min(m_limit, sourceCount());
    const int shownInserted = std::min(inserted, newCount);
    const int kept = newCount - shownInserted;
    if (kept < count) {
        beginRemoveRows({}, 0, count - kept - 1);
        start += count - kept;
        count = kept;
        endRemoveRows();
    }
    beginInsertRows({}, count, count + shownInserted - 1);
    count += shownInserted;
    start = sourceCount() - count;
    endInsertRows();
}

void RecentLinesModel::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int, int last)
{
    if (parent.isValid())
        return;
    // Rows before ours only shift our start; anything else is rebuilt.
    resetPending = last >= start;
    if (resetPending)
        beginResetModel();
}

void RecentLinesModel::sourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (!resetPending) {
        start -= last - first + 1;
        return;
    }
    resetPending = false;
    count = std::min(m_limit, sourceCount());
    start = sourceCount() - count;
    endResetModel();
}

void RecentLinesModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles)
{
    if (topLeft.parent().isValid())
        return;
    const int first = std::max(topLeft.row(), start) - start;
    const int last = std::min(bottomRight.row(), start + count - 1) - start;
    if (first <= last)
        emit dataChanged(index(first), index(last), roles);
}
