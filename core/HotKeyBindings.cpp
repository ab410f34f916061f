#include "core/HotKeyBindings.h"

QString HotKeyBindings::bindingAdvice()
{
    return tr("此桌面不提供全局快捷键。请在桌面的键盘设置里添加自定义快捷键：%1 开始/暂停，%2 "
              "显示/隐藏字幕窗。")
        .arg(toggleListeningCommand(), togglePanelCommand());
}

QString HotKeyBindings::toggleListeningOrCommand() const
{
    return m_toggleListening.isEmpty() ? toggleListeningCommand() : m_toggleListening;
}

QString HotKeyBindings::togglePanelOrCommand() const
{
    return m_togglePanel.isEmpty() ? togglePanelCommand() : m_togglePanel;
}

void HotKeyBindings::set(const QString& toggleListening, const QString& togglePanel)
{
    if (toggleListening == m_toggleListening && togglePanel == m_togglePanel)
        return;
    m_toggleListening = toggleListening;
    m_togglePanel = togglePanel;
    emit changed();
}
