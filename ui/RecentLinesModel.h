#pragma once

#include <QAbstractListModel>
#include <QPointer>

// The newest `limit` rows of a list model, oldest first. Appends, trims of the
// oldest rows and changes of single rows pass through as the same small
// changes, so views keep the delegates of rows that did not change.
class RecentLinesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* sourceModel READ sourceModel WRITE setSourceModel NOTIFY
                   sourceModelChanged)
    // Values below 1 mean 1.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)

public:
    explicit RecentLinesModel(QObject* parent = nullptr);

    QAbstractItemModel* sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel* model);
    int limit() const { return m_limit; }
    void setLimit(int limit);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceModelChanged();
    void limitChanged();

private:
    int sourceCount() const;
    void reset();
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);

    QPointer<QAbstractItemModel> m_source;
    int m_limit = 1;
    // Our row 0 is the source's row `start`; we show `count` rows.
    int start = 0;
    int count = 0;
    // Set while a removal overlapping our rows is under way.
    bool resetPending = false;
};
