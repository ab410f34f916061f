#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty when done
};

QString tsFile(const QString& language)
{
    return qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
           QStringLiteral("/translations/tolkara_%1.ts").arg(language);
}

QList<Message> readMessages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message message{context, {}, {}, {}};
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    message.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    message.type = xml.attributes().value(QLatin1String("type")).toString();
                    message.translation = xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.append(message);
        }
    }
    if (xml.hasError())
        qWarning() << path << xml.errorString();
    return messages;
}

// What a translation must carry over from its source: the placeholders, the
// hot keys, and the spacing at the ends that joins it to the text around it.
QStringList kept(const QString& text)
{
    static const QRegularExpression pieces(QStringLiteral("%\\d+|Alt\\+Super\\+\\w|\\n+$|^ +"));
    QStringList found;
    for (auto match = pieces.globalMatch(text); match.hasNext();)
        found.append(match.next().captured());
    found.sort();
    return found;
}

QString where(const Message& message)
{
    return message.context + QStringLiteral(" \"") + message.source + u'"';
}

void addLanguages()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("French") << "fr";
}

} // namespace

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasAFinishedTranslation_data() { addLanguages(); }
    void everyTextHasAFinishedTranslation()
    {
        QFETCH(QString, language);
        const QList<Message> messages = readMessages(tsFile(language));
        QVERIFY(!messages.isEmpty());
        QStringList faults;
        for (const Message& m : messages) {
            if (!m.type.isEmpty() || m.translation.trimmed().isEmpty())
                faults << where(m) + QStringLiteral(": not translated (") + m.type + u')';
            else if (kept(m.translation) != kept(m.source))
                faults << where(m) + QStringLiteral(": \"") + m.translation +
                              QStringLiteral("\" lacks or adds a placeholder, hot key or spacing");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The committed file is what translations/update makes from the sources
    // now: no text missing, none left over.
    void matchesTheSources_data() { addLanguages(); }
    void matchesTheSources()
    {
        QFETCH(QString, language);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QFileInfo(tsFile(language)).fileName());
        QVERIFY(QFile::copy(tsFile(language), copy));
        QProcess update;
        update.setProcessChannelMode(QProcess::ForwardedChannels);
        update.start(qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                         QStringLiteral("/translations/update"),
                     {copy});
        QVERIFY(update.waitForFinished(120000));
        QCOMPARE(update.exitCode(), 0);

        const QList<Message> committed = readMessages(tsFile(language));
        const QList<Message> updated = readMessages(copy);
        const auto contains = [](const QList<Message>& messages, const Message& m) {
            return std::any_of(messages.begin(), messages.end(), [&](const Message& other) {
                return other.context == m.context && other.source == m.source;
            });
        };
        QStringList added, removed;
        for (const Message& m : updated)
            if (!contains(committed, m))
                added << where(m);
        for (const Message& m : committed)
            if (!contains(updated, m))
                removed << where(m);
        QVERIFY2(added.isEmpty() && removed.isEmpty(),
                 qPrintable(QStringLiteral("run translations/update, then translate.\nnew: ") +
                            added.join(QStringLiteral(", ")) + QStringLiteral("\ngone: ") +
                            removed.join(QStringLiteral(", "))));
        QFile before(tsFile(language)), after(copy);
        QVERIFY(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
        QVERIFY2(before.readAll() == after.readAll(), "run translations/update");
    }

    // lupdate sees only wrapped texts: a Chinese string literal outside tr(),
    // qsTr() and translate() would stay Chinese in every language.
    void noChineseTextEscapesTranslation()
    {
        // Log lines passed as QString, which are never translated.
        const QStringList logTexts{QStringLiteral("设置窗口加载失败"),
                                   QStringLiteral("首次设置窗口加载失败")};
        static const QRegularExpression cppLiteral(
            QStringLiteral("QStringLiteral\\(\\s*\"([^\"]*)\"\\s*\\)|u\"([^\"]*)\"_q?s\\b"));
        static const QRegularExpression qmlLiteral(QStringLiteral("(?<!qsTr\\()\"([^\"]*)\""));
        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        const QString root = qEnvironmentVariable("TOLKARA_SOURCE_DIR");
        QStringList faults;
        for (const char* folder : {"core", "text", "engines", "session", "shell", "ui"}) {
            QDirIterator files(
                root + u'/' + QLatin1String(folder),
                {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const bool qml = file.fileName().endsWith(QLatin1String(".qml"));
                const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (lines[i].trimmed().startsWith(QLatin1String("//")))
                        continue;
                    for (auto match = (qml ? qmlLiteral : cppLiteral).globalMatch(lines[i]);
                         match.hasNext();) {
                        const auto literal = match.next();
                        const QString text =
                            literal.hasCaptured(1) ? literal.captured(1) : literal.captured(2);
                        if (text.contains(chinese) && !logTexts.contains(text))
                            faults << QDir(root).relativeFilePath(file.fileName()) + u':' +
                                          QString::number(i + 1) + QStringLiteral(": ") + text;
                    }
                }
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
