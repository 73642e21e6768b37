// Show in Folder as the desktop meets it: over D-Bus a file manager is asked to show the
// icon itself (a stand-in org.freedesktop.FileManager1 on a private bus that this test
// starts); without one, the desktop's folder opener (a stand-in desktop entry that writes
// down what it was given) opens the icon's folder; with no opener but a browser, nothing is
// started and the window is told.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gui/gui_test_support.h"
#include "gui/show_in_file_manager.h"

#if defined(FACETRY_HAVE_QTDBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#endif

namespace facetry {
namespace {

// Sets environment variables for the life of the object, and puts the old values back.
class EnvironmentScope {
public:
    void Set(const char* name, const QByteArray& value)
    {
        if (saved_.count(name) == 0) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        }
        qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name.c_str(), *value);
            } else {
                qunsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

#if defined(FACETRY_HAVE_QTDBUS)

constexpr char kService[] = "org.freedesktop.FileManager1";

// A session bus of the test's own (dbus-daemon, with no services it could start), ended
// with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=");
        file.write(folder_.path().toUtf8());
        file.write("</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(test::kPatienceMs)) {
            return;
        }
        if (!QTest::qWaitFor([this] { return daemon_.canReadLine() || daemon_.state() != QProcess::Running; },
                             test::kPatienceMs)) {
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString& name : connections_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.kill();
        daemon_.waitForFinished(test::kPatienceMs);
    }

    bool IsRunning() const { return !address_.isEmpty(); }

    // A connection of its own to the bus, by the name `name`.
    QDBusConnection Connect(const QString& name)
    {
        connections_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

// The file manager's side of ShowItems: writes down the addresses it is asked to show and
// answers.
class StandInFileManager : public QDBusVirtualObject {
public:
    QStringList shown;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(kService) || message.member() != QLatin1String("ShowItems") ||
            message.arguments().size() != 2) {
            return false;
        }
        shown += message.arguments().front().toStringList();
        connection.send(message.createReply());
        return true;
    }
};

#endif

class ShowInFileManagerTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        icons_ = Path(QStringLiteral("My Icons 写真"));
        icon_ = icons_ + QStringLiteral("/photo 1.ico");
        test::WriteTestImage(icons_ + QStringLiteral("/photo 1.png"), 16);
        QFile file(icon_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // A desktop whose folder opener is a stand-in, and nothing else.
        const QString desktop = Path(QStringLiteral("desktop"));
        environment_.Set("XDG_CONFIG_HOME", (desktop + QStringLiteral("/config")).toUtf8());
        environment_.Set("XDG_CONFIG_DIRS", (desktop + QStringLiteral("/config-system")).toUtf8());
        environment_.Set("XDG_DATA_HOME", (desktop + QStringLiteral("/data")).toUtf8());
        environment_.Set("XDG_DATA_DIRS", (desktop + QStringLiteral("/data-system")).toUtf8());
        environment_.Set("XDG_CURRENT_DESKTOP", "");
        opened_ = Path(QStringLiteral("opened"));
        const QString opener = Path(QStringLiteral("opener"));
        Write(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"" + opened_.toUtf8() + ".part\" && mv \"" +
                          opened_.toUtf8() + ".part\" \"" + opened_.toUtf8() + "\"\n");
        ::chmod(QFile::encodeName(opener).constData(), 0755);
        applications_ = desktop + QStringLiteral("/data-system/applications");
        Write(applications_ + QStringLiteral("/files.desktop"),
              "[Desktop Entry]\nType=Application\nName=Files\nMimeType=inode/directory;\nExec=\"" + opener.toUtf8() +
                  "\" %F\n");
    }

    static void Write(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // What the stand-in opener was given, once it has run.
    QString Opened() const
    {
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(opened_); }, test::kPatienceMs)) {
            return QStringLiteral("(nothing was opened)");
        }
        QFile file(opened_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    EnvironmentScope environment_;
    QString icons_;
    QString icon_;
    QString opened_;
    QString applications_;
    int unreachable_ = 0;
};

#if defined(FACETRY_HAVE_QTDBUS)

TEST_F(ShowInFileManagerTest, AFileManagerOnTheBusIsAskedToShowTheIconItself)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        << "dbus-daemon is missing (scripts/install-deps installs it)";
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    QDBusConnection fileManagerSide = bus.Connect(QStringLiteral("file-manager"));
    ASSERT_TRUE(fileManagerSide.isConnected());
    StandInFileManager fileManager;
    ASSERT_TRUE(fileManagerSide.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(fileManagerSide.registerService(QLatin1String(kService)));
    ASSERT_TRUE(bus.Connect(QStringLiteral("window")).isConnected());

    ShowFileInFileManager(icon_, [this] { ++unreachable_; }, QStringLiteral("window"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }, test::kPatienceMs));
    ASSERT_EQ(fileManager.shown.size(), 1);
    const QString address = fileManager.shown.front();
    // The icon's file:// address, every blank and non-ASCII letter escaped.
    EXPECT_TRUE(address.startsWith(QStringLiteral("file:///"))) << address.toStdString();
    EXPECT_FALSE(address.contains(u' ')) << address.toStdString();
    EXPECT_EQ(QUrl(address).toLocalFile(), icon_);
    EXPECT_EQ(unreachable_, 0);
    fileManagerSide.unregisterService(QLatin1String(kService));
}

TEST_F(ShowInFileManagerTest, WithoutAFileManagerOnTheBusTheFolderIsOpened)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ASSERT_TRUE(bus.Connect(QStringLiteral("window")).isConnected());
    ShowFileInFileManager(icon_, [this] { ++unreachable_; }, QStringLiteral("window"));
    EXPECT_EQ(Opened(), icons_);
    EXPECT_EQ(unreachable_, 0);
}

#endif

TEST_F(ShowInFileManagerTest, WithoutABusTheFolderIsOpened)
{
    ShowFileInFileManager(icon_, [this] { ++unreachable_; }, QStringLiteral("no such connection"));
    EXPECT_EQ(Opened(), icons_);
    EXPECT_EQ(unreachable_, 0);
}

TEST_F(ShowInFileManagerTest, ABrowserIsNeverStartedForAFolder)
{
    // The only entry that opens folders is a browser, and the list names it the default.
    QFile::remove(applications_ + QStringLiteral("/files.desktop"));
    const QByteArray opener = Path(QStringLiteral("opener")).toUtf8();
    Write(applications_ + QStringLiteral("/browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=Browser\nCategories=Network;WebBrowser;\n"
          "MimeType=text/html;inode/directory;\nExec=\"" + opener + "\" %U\n");
    Write(Path(QStringLiteral("desktop/config/mimeapps.list")),
          "[Default Applications]\ninode/directory=browser.desktop\n");
    environment_.Set("BROWSER", opener);
    ShowFileInFileManager(icon_, [this] { ++unreachable_; }, QStringLiteral("no such connection"));
    // Told at once, before anything could have been started.
    EXPECT_EQ(unreachable_, 1);
    EXPECT_FALSE(QFileInfo::exists(opened_));
}

}  // namespace
}  // namespace facetry
