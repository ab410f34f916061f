#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("brisel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tolkara"));
    return 0;
}
