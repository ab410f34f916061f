#pragma once

#include <QObject>
#include <QString>

// The keys the desktop bound to Tolkara's two hot-key actions, named as it
// names them ("Alt+Super+T", or what a portal describes); empty for an action
// without keys. A portal answers late, so the keys may arrive after launch.
// The hot keys write them; the tray menu, the windows and the start hint read
// them here.
class HotKeyBindings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString toggleListening READ toggleListening NOTIFY changed)
    Q_PROPERTY(QString togglePanel READ togglePanel NOTIFY changed)

public:
    // What a desktop's own keyboard settings can bind where Tolkara has no keys.
    static QString toggleListeningCommand() { return QStringLiteral("tolkara --toggle"); }
    static QString togglePanelCommand() { return QStringLiteral("tolkara --toggle-panel"); }
    // Which commands to bind, for where no keys work.
    static QString bindingAdvice();

    QString toggleListening() const { return m_toggleListening; }
    QString togglePanel() const { return m_togglePanel; }
    // The keys, or the command where there are none.
    QString toggleListeningOrCommand() const;
    QString togglePanelOrCommand() const;
    bool bothBound() const { return !m_toggleListening.isEmpty() && !m_togglePanel.isEmpty(); }
    bool noneBound() const { return m_toggleListening.isEmpty() && m_togglePanel.isEmpty(); }

    void set(const QString& toggleListening, const QString& togglePanel);

signals:
    void changed();

private:
    QString m_toggleListening;
    QString m_togglePanel;
};
