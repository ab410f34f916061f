#include "core/Log.h"

#include <QTest>

class LogTest : public QObject
{
    Q_OBJECT
private slots:
    void categoriesCarryTheSubsystem()
    {
        QCOMPARE(QByteArray(Log::audio().categoryName()), QByteArray("com.brisel.Tolkara.audio"));
        QCOMPARE(Log::shortName(Log::session()), QByteArray("session"));
        QCOMPARE(Log::shortName(Log::translate()), QByteArray("translate"));
    }

    void formatsStringsBooleansAndNumbers()
    {
        QCOMPARE(Log::detail::format("应用启动 程序=%s 系统音频=%s",
                                     QStringLiteral("/usr/bin/tolkara"), true),
                 QStringLiteral("应用启动 程序=/usr/bin/tolkara 系统音频=true"));
        QCOMPARE(Log::detail::format("第 %ld 次尝试重建音频采集，%fs 后", qint64(3), 1.5),
                 QStringLiteral("第 3 次尝试重建音频采集，1.500000s 后"));
        QCOMPARE(Log::detail::format("声音服务被拒或不可用: %s", QStringLiteral("拒绝")),
                 QStringLiteral("声音服务被拒或不可用: 拒绝"));
        QCOMPARE(Log::detail::format("PCM 拷贝失败: %d", -3), QStringLiteral("PCM 拷贝失败: -3"));
    }

    void debugIsOffByDefault()
    {
        QVERIFY(Log::isEnabled(Log::audio(), Log::Level::Info));
        QVERIFY(Log::isEnabled(Log::audio(), Log::Level::Error));
        QVERIFY(!Log::isEnabled(Log::audio(), Log::Level::Debug));
    }

    void stderrLineNamesLevelAndCategory()
    {
        const QString line = Log::stderrLine(Log::ui(), Log::Level::Error,
                                             QStringLiteral("注册全局快捷键失败 status=10"));
        QVERIFY2(line.endsWith(QStringLiteral(" error [ui] 注册全局快捷键失败 status=10")),
                 qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "LogTest.moc"
