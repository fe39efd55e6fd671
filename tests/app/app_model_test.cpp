#include "app/app_model.h"

#include "app/paths.h"
#include "app/texts.h"
#include "export/downloads_folder.h"
#include "fake_desktop_services.h"
#include "l10n/language.h"
#include "l10n/strings.h"
#include "support/messages_fixture.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using app::AppModel;
using apptest::FakeContactsService;
using apptest::FakeDesktopServices;
using apptest::Gate;
using contacts::AuthorizationStatus;
using contacts::ContactRecord;
using Phase = app::AppModel::Phase;
namespace fs = std::filesystem;

namespace
{

// Long enough for any machine; a passing test never waits for it.
constexpr int patienceMs = 20000;

const QString seenWelcome = QStringLiteral("seenWelcome");

ContactRecord anna(const std::string &name = "Anna Berg")
{
    return ContactRecord{"anna-id", name, "", "", {"+49 151 12345678"}, {}};
}

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

std::vector<fs::path> filesIn(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path());
    return files;
}

// Records, in order, which published fields were assigned, and whether each assignment was made on
// the main thread.
class SignalLog
{
public:
    explicit SignalLog(AppModel &model)
    {
        watch(model, &AppModel::phaseChanged, "phase");
        watch(model, &AppModel::conversationsChanged, "conversations");
        watch(model, &AppModel::loadingChanged, "loading");
        watch(model, &AppModel::exportingIDChanged, "exportingID");
        watch(model, &AppModel::errorChanged, "error");
        watch(model, &AppModel::exportedChanged, "exported");
    }

    std::vector<std::string> events;
    bool allOnMainThread = true;

    long count(const std::string &name) const { return std::count(events.begin(), events.end(), name); }

private:
    void watch(AppModel &model, void (AppModel::*signal)(), std::string name)
    {
        QObject::connect(
            &model, signal, &model,
            [this, name = std::move(name)] {
                events.push_back(name);
                allOnMainThread = allOnMainThread && onMainThread();
            },
            Qt::DirectConnection);
    }
};

} // namespace

class AppModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "Messages");
        buildDatabase(dbPath());
    }

    // One chat with a German mobile number and three countable messages.
    static void buildDatabase(const fs::path &path)
    {
        testsupport::MessagesFixture fixture(path);
        const auto handle = fixture.addHandle("+4915112345678");
        const auto chat = fixture.addChat("+4915112345678", 45, {handle});
        for (int i = 0; i < 3; ++i)
            fixture.addMessage({chat},
                               {{"date", testsupport::appleNanoseconds(1700000000 + 60 * i)},
                                {"text", "hello " + std::to_string(i)},
                                {"handle_id", handle}});
        fixture.close();
    }

    fs::path dbPath() const { return dir / "Messages" / "chat.db"; }
    fs::path missingPath() const
    {
        fs::create_directories(dir / "Empty");
        return dir / "Empty" / "chat.db";
    }
    fs::path deniedPath() const { return dir / "Nowhere" / "chat.db"; }

    std::unique_ptr<AppModel> makeModel(const fs::path &path)
    {
        auto model = std::make_unique<AppModel>(services, path);
        model->setPollInterval(std::chrono::milliseconds(5));
        return model;
    }

    // A model showing the loaded list of the fixture database.
    std::unique_ptr<AppModel> listModel()
    {
        services.bools.insert(seenWelcome, true);
        services.contactsStatus = AuthorizationStatus::Authorized;
        services.contactRecords = {anna()};
        auto model = makeModel(dbPath());
        EXPECT_EQ(model->phase(), Phase::List);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !model->loading();
            },
            patienceMs));
        EXPECT_EQ(model->conversations().size(), 1u);
        return model;
    }

    static QTimer *accessTimer(AppModel &model) { return model.findChild<QTimer *>(); }

    // Lets the timer fire once more and its tick run.
    static void nextTick(AppModel &model)
    {
        QTimer *timer = accessTimer(model);
        ASSERT_NE(timer, nullptr);
        QSignalSpy fired(timer, &QTimer::timeout);
        ASSERT_TRUE(fired.wait(patienceMs));
        QCoreApplication::processEvents();
    }

    testsupport::TempDir dir;
    FakeDesktopServices services;
};

TEST_F(AppModelTest, FirstRunShowsWelcomeAndProbesNothing)
{
    const auto model = makeModel(deniedPath());

    EXPECT_EQ(model->phase(), Phase::Welcome);
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(services.statusQueries, 0);
    EXPECT_EQ(services.contactsServicesHandedOut, 0);
    EXPECT_TRUE(model->conversations().empty());
    EXPECT_FALSE(model->exportingID() || model->error() || model->exported());
    EXPECT_TRUE(model->contacts().byKey.empty());
}

TEST_F(AppModelTest, FinishWelcomeStoresTheFlagThenDecides)
{
    const auto model = makeModel(deniedPath());

    model->finishWelcome();

    EXPECT_TRUE(services.bools.value(seenWelcome));
    EXPECT_EQ(model->phase(), Phase::Access);
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, ReturningUserSkipsWelcomeAndLoadsAtConstruction)
{
    services.bools.insert(seenWelcome, true);
    services.contactsStatus = AuthorizationStatus::Denied;

    const auto model = makeModel(dbPath());

    EXPECT_EQ(model->phase(), Phase::List);
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));
    ASSERT_EQ(model->conversations().size(), 1u);
    EXPECT_EQ(model->conversations()[0].count, 3);
}

TEST_F(AppModelTest, ReturningUserWithoutAccessStartsOnTheAccessScreen)
{
    services.bools.insert(seenWelcome, true);

    const auto model = makeModel(deniedPath());

    EXPECT_EQ(model->phase(), Phase::Access);
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, DecidingWithoutAccessShowsAccessAndStartsTheTimer)
{
    const auto model = makeModel(deniedPath());

    model->decidePhase();

    EXPECT_EQ(model->phase(), Phase::Access);
    EXPECT_TRUE(model->isPolling());
    EXPECT_EQ(services.statusQueries, 0);
}

TEST_F(AppModelTest, DecidingWithoutDatabaseShowsNoMessagesAndLeavesTheTimerAsItIs)
{
    const auto idle = makeModel(missingPath());
    const auto polling = makeModel(missingPath());
    polling->startPolling();

    idle->decidePhase();
    polling->decidePhase();

    EXPECT_EQ(idle->phase(), Phase::NoMessages);
    EXPECT_FALSE(idle->isPolling());
    EXPECT_EQ(polling->phase(), Phase::NoMessages);
    EXPECT_TRUE(polling->isPolling());
}

TEST_F(AppModelTest, ReadableDatabaseWithUnansweredContactsShowsContactsAndStopsTheTimer)
{
    const auto model = makeModel(dbPath());
    model->startPolling();

    model->decidePhase();

    EXPECT_EQ(model->phase(), Phase::Contacts);
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(services.contactsServicesHandedOut, 0);
}

TEST_F(AppModelTest, ReadableDatabaseWithAnyContactsAnswerShowsTheListAndLoads)
{
    for (const auto status :
         {AuthorizationStatus::Authorized, AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
        services.contactsStatus = status;
        services.contactsServicesHandedOut = 0;
        const auto model = makeModel(dbPath());
        model->startPolling();

        model->decidePhase();

        EXPECT_EQ(model->phase(), Phase::List);
        EXPECT_FALSE(model->isPolling());
        EXPECT_TRUE(model->loading());
        EXPECT_EQ(services.contactsServicesHandedOut, 1);
    }
}

TEST_F(AppModelTest, EveryAssignmentNotifiesAlsoWhenTheValueIsUnchanged)
{
    const auto model = makeModel(missingPath());
    SignalLog log(*model);

    model->decidePhase();
    model->decidePhase();
    model->skipContacts(); // phase list, loading true, error none
    model->skipContacts(); // the same values once more

    EXPECT_EQ(log.count("phase"), 4);
    EXPECT_EQ(log.count("loading"), 2);
    EXPECT_EQ(log.count("error"), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.count("loading") == 4;
        },
        patienceMs));
}

TEST_F(AppModelTest, TimerRunsOnTheMainThreadEverySecondUntilShortened)
{
    AppModel model(services, deniedPath());

    model.startPolling();
    QTimer *const first = accessTimer(model);
    model.startPolling();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(accessTimer(model), first);
    EXPECT_EQ(first->interval(), 1000);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->thread(), QCoreApplication::instance()->thread());
    model.setPollInterval(std::chrono::milliseconds(25));
    EXPECT_EQ(first->interval(), 25);
}

TEST_F(AppModelTest, TickWhileStillDeniedChangesNothing)
{
    const auto model = makeModel(deniedPath());
    model->decidePhase();
    SignalLog log(*model);

    nextTick(*model);
    nextTick(*model);

    EXPECT_EQ(model->phase(), Phase::Access);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(services.activations, 0);
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, TicksMoveFromAccessThroughNoMessagesToTheListBringingTheWindowForward)
{
    services.contactsStatus = AuthorizationStatus::Authorized;
    const fs::path folder = dir / "Later";
    const auto model = makeModel(folder / "chat.db");
    model->decidePhase();
    ASSERT_EQ(model->phase(), Phase::Access);

    fs::create_directories(folder);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::NoMessages;
        },
        patienceMs));
    EXPECT_GE(services.activations, 1);
    EXPECT_TRUE(model->isPolling());

    // Each further tick decides again while the file is still missing, and comes forward again.
    QCoreApplication::processEvents();
    const int before = services.activations;
    SignalLog log(*model);
    nextTick(*model);
    const int ticks = services.activations - before;
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(log.count("phase"), ticks);
    EXPECT_EQ(model->phase(), Phase::NoMessages);

    // The database appears in one step, as a copy finished elsewhere.
    const int beforeList = services.activations;
    buildDatabase(dir / "staged.db");
    fs::rename(dir / "staged.db-wal", folder / "chat.db-wal");
    fs::rename(dir / "staged.db", folder / "chat.db");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::List;
        },
        patienceMs));
    EXPECT_GT(services.activations, beforeList);
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(accessTimer(*model), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));
    EXPECT_EQ(model->conversations().size(), 1u);
}

TEST_F(AppModelTest, TickOutsideAccessAndNoMessagesDoesNothing)
{
    services.contactsStatus = AuthorizationStatus::Authorized;
    const auto model = makeModel(dbPath());

    model->openPrivacySettings(); // on the welcome screen, with a readable database
    nextTick(*model);
    nextTick(*model);

    EXPECT_EQ(model->phase(), Phase::Welcome);
    EXPECT_EQ(services.activations, 0);
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, TickQueuedBeforeTheModelIsDestroyedIsDropped)
{
    auto model = makeModel(deniedPath());
    model->decidePhase();
    QSignalSpy fired(accessTimer(*model), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(patienceMs));

    fs::create_directories(dir / "Nowhere"); // the tick would now move on, if it ran
    model.reset();
    QCoreApplication::processEvents();

    EXPECT_EQ(services.activations, 0);
}

TEST_F(AppModelTest, OpenPrivacySettingsAsksTheDesktopThenWatches)
{
    const auto model = makeModel(deniedPath());

    model->openPrivacySettings();

    EXPECT_EQ(services.privacySettingsOpened, 1);
    EXPECT_TRUE(services.openedUrls.isEmpty());
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, ContactsRequestLeadsToTheListWhateverTheAnswer)
{
    for (const bool granted : {true, false}) {
        services.contactsStatus = AuthorizationStatus::NotDetermined;
        services.contactsServicesHandedOut = 0;
        const auto model = makeModel(dbPath());
        model->decidePhase();
        ASSERT_EQ(model->phase(), Phase::Contacts);

        model->requestContacts();
        EXPECT_EQ(model->phase(), Phase::Contacts); // until the answer arrives
        ASSERT_TRUE(services.pendingContactsRequest);
        services.answerContacts(granted);

        EXPECT_EQ(model->phase(), Phase::List);
        EXPECT_TRUE(model->loading());
        EXPECT_EQ(services.contactsServicesHandedOut, 1);
    }
}

TEST_F(AppModelTest, ContactsAnswerAfterTheModelIsGoneIsIgnored)
{
    auto model = makeModel(dbPath());
    model->decidePhase();
    model->requestContacts();

    model.reset();
    services.answerContacts(true);

    EXPECT_EQ(services.contactsServicesHandedOut, 0);
}

TEST_F(AppModelTest, SkippingContactsShowsTheListAndLoads)
{
    const auto model = makeModel(dbPath());
    model->decidePhase();

    model->skipContacts();

    EXPECT_EQ(model->phase(), Phase::List);
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));
    EXPECT_EQ(model->conversations().size(), 1u);
}

TEST_F(AppModelTest, LoadAppliesListAndContactsOnTheMainThread)
{
    services.contactsStatus = AuthorizationStatus::Authorized;
    services.contactRecords = {anna()};
    const auto model = makeModel(dbPath());
    SignalLog log(*model);

    model->decidePhase();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));

    EXPECT_TRUE(log.allOnMainThread);
    EXPECT_EQ(log.events, (std::vector<std::string>{"phase", "loading", "error", "loading", "conversations"}));
    ASSERT_EQ(model->conversations().size(), 1u);
    EXPECT_EQ(model->conversations()[0].title, "Anna Berg");
    EXPECT_NE(model->contacts().lookup("+4915112345678"), nullptr);
}

TEST_F(AppModelTest, OverlappingLoadsApplyInTheOrderTheyFinish)
{
    auto model = listModel();
    const auto first = std::make_shared<Gate>();
    const auto second = std::make_shared<Gate>();
    services.queuedContacts = {std::make_shared<FakeContactsService>(std::vector{anna("Anna First")}, first),
                               std::make_shared<FakeContactsService>(std::vector{anna("Anna Second")}, second)};
    SignalLog log(*model);

    model->load();
    model->load();
    second->open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.count("conversations") == 1;
        },
        patienceMs));
    EXPECT_EQ(model->conversations()[0].title, "Anna Second");
    EXPECT_FALSE(model->loading()); // any finished load clears the flag
    first->open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.count("conversations") == 2;
        },
        patienceMs));

    EXPECT_EQ(model->conversations()[0].title, "Anna First");
    EXPECT_EQ(model->contacts().lookup("+4915112345678")->name, "Anna First");
    EXPECT_TRUE(log.allOnMainThread);
}

TEST_F(AppModelTest, FailedLoadEmptiesTheListAndDecidesAgain)
{
    auto model = listModel();
    const auto gate = std::make_shared<Gate>();
    services.queuedContacts = {std::make_shared<FakeContactsService>(std::vector{anna()}, gate)};
    model->load();

    fs::remove(dbPath());
    gate->open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));

    EXPECT_TRUE(model->conversations().empty());
    EXPECT_EQ(model->phase(), Phase::NoMessages);
    EXPECT_FALSE(model->error());
    EXPECT_NE(model->contacts().lookup("+4915112345678"), nullptr); // the new index is kept on failure too
}

TEST_F(AppModelTest, LoadFailingAfterAccessIsLostReturnsToTheAccessScreen)
{
    auto model = listModel();
    const auto gate = std::make_shared<Gate>();
    services.queuedContacts = {std::make_shared<FakeContactsService>(std::vector{anna()}, gate)};
    model->load();

    fs::remove_all(dir / "Messages");
    gate->open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));

    EXPECT_EQ(model->phase(), Phase::Access);
    EXPECT_TRUE(model->isPolling());
}

TEST_F(AppModelTest, LoadThatKeepsFailingOnAReadableDatabaseStopsAfterThreeTries)
{
    testsupport::writeFile(dbPath(), std::string(4096, 'x')); // readable bytes, no database
    services.contactsStatus = AuthorizationStatus::Authorized;
    const auto model = makeModel(dbPath());

    model->decidePhase();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return services.contactsServicesHandedOut == AppModel::maxConsecutiveLoadFailures && !model->loading();
        },
        patienceMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(services.contactsServicesHandedOut, 3);
    EXPECT_EQ(model->phase(), Phase::List);
    EXPECT_TRUE(model->conversations().empty());
    EXPECT_FALSE(model->error());

    // A load the user asks for tries again, with a fresh bound.
    model->load();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return services.contactsServicesHandedOut == 6 && !model->loading();
        },
        patienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(services.contactsServicesHandedOut, 6);
}

TEST_F(AppModelTest, ExportWritesTheFileIntoDownloadsAndShowsDone)
{
    const auto model = listModel();
    const auto conversation = model->conversations()[0];
    SignalLog log(*model);

    model->exportConversation(conversation);
    EXPECT_EQ(model->exportingID(), app::qs(conversation.id));
    EXPECT_FALSE(model->error());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));

    EXPECT_FALSE(model->exportingID());
    ASSERT_TRUE(model->exported());
    const fs::path written(model->exported()->path.toStdString());
    EXPECT_TRUE(written.is_absolute());
    EXPECT_EQ(written.parent_path(), exporter::downloadsFolder());
    EXPECT_EQ(written.filename().string().rfind("Tovik - Anna Berg", 0), 0u);
    EXPECT_NE(testsupport::readFile(written).find("hello 2"), std::string::npos);
    EXPECT_EQ(model->exported()->title, QStringLiteral("Anna Berg"));
    EXPECT_EQ(model->exported()->messages, 3);
    EXPECT_EQ(model->exported()->url(), QUrl::fromLocalFile(model->exported()->path));
    EXPECT_EQ(model->exported()->folder, app::displayPath(exporter::downloadsFolder()));
    EXPECT_EQ(log.events, (std::vector<std::string>{"exportingID", "error", "exportingID", "exported", "phase"}));
    EXPECT_TRUE(log.allOnMainThread);
}

TEST_F(AppModelTest, SecondExportWhileOneRunsIsIgnored)
{
    const auto model = listModel();
    auto other = model->conversations()[0];
    other.id = "other";
    const auto before = filesIn(exporter::downloadsFolder()).size();
    SignalLog log(*model);

    model->exportConversation(model->conversations()[0]);
    model->exportConversation(other);
    model->exportConversation(other);
    EXPECT_EQ(log.count("exportingID"), 1);
    EXPECT_EQ(model->exportingID(), app::qs(model->conversations()[0].id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(log.count("exported"), 1);
    EXPECT_EQ(filesIn(exporter::downloadsFolder()).size(), before + 1);
}

TEST_F(AppModelTest, FailedExportSetsTheLocalisedTextAndLeavesTheRestAlone)
{
    const auto model = listModel();
    const auto conversation = model->conversations()[0];
    fs::remove(dbPath());

    model->exportConversation(conversation);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs));

    EXPECT_EQ(model->error(), app::qs(l10n::exportFailed()));
    EXPECT_EQ(model->errorReason(), app::qs(l10n::exportFailedSourceGone()));
    EXPECT_EQ(model->phase(), Phase::List);
    EXPECT_FALSE(model->exported());
    EXPECT_EQ(model->conversations().size(), 1u);

    // Trying again clears the text at once.
    model->exportConversation(conversation);
    EXPECT_FALSE(model->error() || model->errorReason());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs));
    EXPECT_TRUE(model->error());
    model->load();
    EXPECT_FALSE(model->error());
}

TEST_F(AppModelTest, ExportFromAFifoFailsAtOnceInsteadOfWaitingForAWriter)
{
    const auto model = listModel();
    const auto conversation = model->conversations()[0];
    fs::remove(dbPath());
    ASSERT_EQ(::mkfifo(dbPath().c_str(), 0600), 0);

    model->exportConversation(conversation);
    const bool finished = QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs);
    // A reader stuck in open() is let go by a writer that comes and leaves, so the test ends.
    if (const int writer = ::open(dbPath().c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
        ::close(writer);

    EXPECT_TRUE(finished);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs));
    EXPECT_EQ(model->error(), app::qs(l10n::exportFailed()));
    EXPECT_FALSE(model->exported());
}

TEST_F(AppModelTest, ExportThatCannotWriteItsFileFails)
{
    const auto model = listModel();
    const fs::path downloads = exporter::downloadsFolder();
    fs::remove_all(downloads);
    testsupport::writeFile(downloads, "a file where the folder should be");

    model->exportConversation(model->conversations()[0]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs));
    fs::remove(downloads);

    EXPECT_EQ(model->error(), app::qs(l10n::exportFailed()));
    EXPECT_EQ(model->errorReason(), app::naming(l10n::exportFailedNotWritable(), downloads));
    EXPECT_EQ(model->phase(), Phase::List);
}

TEST(ExportFailureReason, NamesAFullDiskAFolderThatCannotBeWrittenAndMessagesNoLongerRead)
{
    using Failure = exporter::ExportFailure;
    const fs::path folder = "/home/anna/Herunterladen";
    EXPECT_EQ(app::exportFailureReason(Failure{Failure::Step::Write, "", common::Error::Kind::NoSpace}, folder),
              app::qs(l10n::exportFailedNoSpace()));
    for (const auto kind : {common::Error::Kind::NoPermission, common::Error::Kind::NotFound, common::Error::Kind::Io})
        EXPECT_EQ(app::exportFailureReason(Failure{Failure::Step::Write, "", kind}, folder),
                  QString::fromStdString(l10n::exportFailedNotWritable())
                      .replace(QStringLiteral("{path}"), QStringLiteral("/home/anna/Herunterladen")));
    EXPECT_EQ(app::exportFailureReason(Failure{Failure::Step::Database, "", common::Error::Kind::Io}, folder),
              app::qs(l10n::exportFailedSourceGone()));
}

TEST_F(AppModelTest, FailedExportOnTheDoneScreenKeepsThePreviousFile)
{
    const auto model = listModel();
    const auto conversation = model->conversations()[0];
    model->exportConversation(conversation);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));
    const auto previous = model->exported();
    fs::remove(dbPath());

    model->exportConversation(conversation);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->exportingID();
        },
        patienceMs));

    EXPECT_TRUE(model->error());
    EXPECT_EQ(model->phase(), Phase::Done);
    EXPECT_EQ(model->exported(), previous);
}

TEST_F(AppModelTest, LoadAndExportOverlapAndApplyInFinishingOrder)
{
    const auto model = listModel();
    const auto gate = std::make_shared<Gate>();
    services.queuedContacts = {std::make_shared<FakeContactsService>(std::vector{anna("Anna Later")}, gate)};
    SignalLog log(*model);

    model->load();
    model->exportConversation(model->conversations()[0]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));
    EXPECT_TRUE(model->loading());
    gate->open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->loading();
        },
        patienceMs));

    EXPECT_EQ(model->phase(), Phase::Done); // a late load does not move the screen
    EXPECT_EQ(model->conversations()[0].title, "Anna Later");
    EXPECT_EQ(model->exported()->title, QStringLiteral("Anna Berg"));
    const auto exported = std::find(log.events.begin(), log.events.end(), "exported");
    const auto listed = std::find(log.events.begin(), log.events.end(), "conversations");
    EXPECT_LT(exported, listed);
    EXPECT_TRUE(log.allOnMainThread);
}

TEST_F(AppModelTest, BackToListForgetsTheExportReloadsAndKeepsErrorAndExportState)
{
    const auto model = listModel();
    const auto conversation = model->conversations()[0];
    model->exportConversation(conversation);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));
    model->exportConversation(conversation); // a second file, still running below

    model->backToList();

    EXPECT_FALSE(model->exported());
    EXPECT_EQ(model->phase(), Phase::List);
    EXPECT_TRUE(model->loading());
    EXPECT_EQ(model->exportingID(), app::qs(conversation.id));
    // The export started before is not cancelled: it still lands, and shows its file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));
    EXPECT_TRUE(model->exported());
}

TEST_F(AppModelTest, UploadPageRevealsTheFileThenOpensTheStartPage)
{
    const auto model = listModel();
    model->exportConversation(model->conversations()[0]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model->phase() == Phase::Done;
        },
        patienceMs));

    model->openUploadPage();

    EXPECT_EQ(services.revealedFiles, QStringList{model->exported()->path});
    EXPECT_EQ(services.openedUrls, QList<QUrl>{model->startURL()});
    model->revealInFinder();
    EXPECT_EQ(services.revealedFiles.size(), 2);
}

TEST_F(AppModelTest, UploadPageWithoutAnExportStillOpensTheStartPage)
{
    const auto model = makeModel(dbPath());

    model->openUploadPage();
    model->revealInFinder();

    EXPECT_TRUE(services.revealedFiles.isEmpty());
    EXPECT_EQ(services.openedUrls, QList<QUrl>{model->startURL()});
}

TEST_F(AppModelTest, RelaunchIsHandedToTheDesktop)
{
    const auto model = makeModel(dbPath());

    model->relaunch();

    EXPECT_EQ(services.relaunches, 1);
}

TEST_F(AppModelTest, StartURLReadsTheSiteSettingEachTime)
{
    const auto model = makeModel(dbPath());
    const QString language = app::qs(l10n::currentLanguage());

    const QUrl builtIn = model->startURL();
    services.texts.insert(QStringLiteral("TovikSite"), QStringLiteral("http://localhost:8080"));
    const QUrl custom = model->startURL();
    services.texts.insert(QStringLiteral("TovikSite"), QStringLiteral("javascript:alert(1)"));
    const QUrl refused = model->startURL();

    EXPECT_EQ(builtIn, app::startURLFor(std::nullopt, language));
    EXPECT_EQ(custom, app::startURLFor(QStringLiteral("http://localhost:8080"), language));
    EXPECT_EQ(custom.host(), QStringLiteral("localhost"));
    EXPECT_EQ(refused, builtIn);
}

TEST_F(AppModelTest, DestroyingTheModelWhileItWorksIsSafe)
{
    auto model = listModel();

    model->load();
    model->exportConversation(model->conversations()[0]);
    model.reset();
    QCoreApplication::processEvents();

    SUCCEED(); // the sanitizer build checks what this leaves behind
}

TEST(StartURLFor, EnglishHasNoLanguageSegment)
{
    EXPECT_EQ(app::startURLFor(std::nullopt, QStringLiteral("en")).toString(),
              QStringLiteral("https://tovik.app/start?source=imessage&method=mac"));
}

TEST(StartURLFor, OtherLanguagesAddTheirLowerCaseCode)
{
    EXPECT_EQ(app::startURLFor(std::nullopt, QStringLiteral("pt-BR")).toString(),
              QStringLiteral("https://tovik.app/pt-br/start?source=imessage&method=mac"));
    EXPECT_EQ(app::startURLFor(std::nullopt, QStringLiteral("pt-PT")).toString(),
              QStringLiteral("https://tovik.app/pt-pt/start?source=imessage&method=mac"));
    EXPECT_EQ(app::startURLFor(std::nullopt, QStringLiteral("de")).toString(),
              QStringLiteral("https://tovik.app/de/start?source=imessage&method=mac"));
}

TEST(StartURLFor, CustomOriginReplacesTheBuiltInOneVerbatim)
{
    EXPECT_EQ(app::startURLFor(QStringLiteral("https://staging.tovik.example:8443"), QStringLiteral("de")).toString(),
              QStringLiteral("https://staging.tovik.example:8443/de/start?source=imessage&method=mac"));
    EXPECT_EQ(app::startURLFor(QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("en")).toString(),
              QStringLiteral("http://127.0.0.1:5000/start?source=imessage&method=mac"));
}

TEST(StartURLFor, OneTrailingSlashOnTheSiteIsDropped)
{
    EXPECT_EQ(app::startURLFor(QStringLiteral("https://tovik.example/"), QStringLiteral("de")).toString(),
              QStringLiteral("https://tovik.example/de/start?source=imessage&method=mac"));
    EXPECT_EQ(app::startURLFor(QStringLiteral("http://localhost:8080/"), QStringLiteral("en")).toString(),
              QStringLiteral("http://localhost:8080/start?source=imessage&method=mac"));
}

TEST(StartURLFor, SiteThatIsNotAWebOriginFallsBackToTheBuiltInOne)
{
    const QUrl builtIn = app::startURLFor(std::nullopt, QStringLiteral("fr"));
    for (const char *site : {"", "tovik.example", "javascript:alert(1)", "file:///etc/passwd", "ftp://tovik.example",
                             "x-apple.systempreferences:com.apple.preference.security", "https://tovik.example//",
                             "https://tovik.example/path", "https://tovik.example/path/", "https://tovik.example?x=1",
                             "https://tovik.example#top", "https://user:secret@tovik.example", "https://",
                             " https://tovik.example", "https:tovik.example"})
        EXPECT_EQ(app::startURLFor(QString::fromUtf8(site), QStringLiteral("fr")), builtIn) << site;
}

TEST(IsWebOrigin, AcceptsHttpAndHttpsHostsWithOptionalPort)
{
    EXPECT_TRUE(app::isWebOrigin(app::AppModel::builtInSiteURL()));
    EXPECT_TRUE(app::isWebOrigin(QStringLiteral("http://localhost")));
    EXPECT_TRUE(app::isWebOrigin(QStringLiteral("https://[::1]:8443")));
    EXPECT_FALSE(app::isWebOrigin(QStringLiteral("https://tovik.example:99999")));
}
