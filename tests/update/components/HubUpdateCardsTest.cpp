/*
 * Exercises the update bar and overlay against a controller fed by the local service, which
 * publishes hub 0.14.0 to an installed 0.13.9 build 14. The fixture waits until the first check
 * makes the bar visible. Each test then reshapes the row through apply, or presses the
 * controller's buttons and runs messages so the views follow. The tests hold the overlay card's
 * height sums and the bar's single width while download numbers change.
 */
#include "update/components/HubUpdateBar.h"
#include "update/components/HubUpdateOverlay.h"

#include "support/LocalService.h"

#include <DevData.h>
#include <gtest/gtest.h>

#include <set>

namespace hub
{
namespace
{
using State = UpdateBarController::State;

class UpdateCards : public test::LocalServiceTest
{
protected:
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        devservice::HubVersionRow row;
        row.latest = "0.14.0";
        service.setHubVersion (row);

        UpdateBarController::Options options;
        const auto folder = downloads.path();
        options.downloadsFolder = [folder] { return folder; };
        // The installed stamp is below the served 0.14.0, so the check finds an update.
        controller = std::make_unique<UpdateBarController> ("0.13.9.14", options);
        bar = std::make_unique<HubUpdateBar> (*controller);
        overlay = std::make_unique<HubUpdateOverlay> (*controller);
        // The overlay is larger than the card so the card's centring can be checked.
        overlay->setBounds (0, 0, 1200, 900);
        bar->setSize (600, 64);
        controller->launchCheck();
        // The row arrives asynchronously; the bar becoming visible shows it has been applied.
        ASSERT_TRUE (test::pumpUntil ([&] { return bar->isVisible(); }));
    }

    void TearDown() override
    {
        // The views are destroyed before the controller they were constructed with.
        overlay.reset();
        bar.reset();
        controller.reset();
    }

    /** Applies a row like the service's, with other notes and floor. */
    void apply (const juce::String& notes, const juce::String& floor)
    {
        // Starts from the row the controller holds now, so only notes and floor differ; reevaluate
        // makes the overlay judge the new row.
        auto row = controller->row();
        row.releaseNotes = notes;
        row.floor = floor;
        controller->applyRow (row);
        overlay->reevaluate();
    }

    test::TemporaryFolder downloads;
    std::unique_ptr<UpdateBarController> controller;
    std::unique_ptr<HubUpdateBar> bar;
    std::unique_ptr<HubUpdateOverlay> overlay;
};
} // namespace

TEST_F (UpdateCards, theOverlayCardKeepsItsHeightRules)
{
    // Long notes scroll inside 200 pixels; the card stops at 304 + the state part + 64.
    apply (juce::String::repeatedString ("A release note that goes on. ", 200), "");
    ASSERT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getCardBounds().getHeight(), 304 + 81 + 64);
    EXPECT_EQ (overlay->getCardBounds().getWidth(), HubUpdateOverlay::cardWidth);
    EXPECT_EQ (overlay->getCardBounds().getCentre(), overlay->getLocalBounds().getCentre());

    // Mandatory and without notes: the short header and the taller state part, no REMIND ME LATER.
    apply ({}, "0.14.0");
    ASSERT_TRUE (overlay->isVisible());
    // A mandatory row with no notes gives 71 + 83 + 64 = 218 pixels, against 449 with long notes.
    EXPECT_EQ (overlay->getCardBounds().getHeight(), 71 + 83 + 64);

    // Counts the visible buttons among the overlay's direct children, by their text.
    int remindVisible = 0, updateVisible = 0;

    for (auto* child : overlay->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
        {
            remindVisible += button->getButtonText() == "REMIND ME LATER" ? 1 : 0;
            updateVisible += button->getButtonText() == "UPDATE" ? 1 : 0;
        }

    EXPECT_EQ (remindVisible, 0);
    EXPECT_EQ (updateVisible, 1);

    // LATER on the bar hides both for the rest of the process.
    controller->secondaryPressed();
    // The hide reaches the views through posted messages, which must run before checking.
    ASSERT_TRUE (test::runPostedMessages());
    EXPECT_FALSE (bar->isVisible());
    EXPECT_FALSE (overlay->reevaluate());
}

TEST_F (UpdateCards, theBarKeepsOneWidthWhileItsNumbersChange)
{
    // Slows the hub installer once so the download spans many message pumps and its status text
    // changes often.
    service.injectFault ("/files/" + devservice::hubInstallerPath(), devservice::Fault::slow (600 * 1024), 1);
    controller->primaryPressed();
    ASSERT_EQ (controller->state(), State::downloading);
    ASSERT_TRUE (test::runPostedMessages()); // the bar follows on the next message

    std::set<int> widths;
    std::set<juce::String> statuses;

    // Records every width the bar asks for and every status it shows until the controller leaves
    // the downloading state.
    test::pumpUntil (
        [&]
        {
            if (controller->state() != State::downloading)
                return true;

            widths.insert (bar->getWantedWidth());
            statuses.insert (controller->barView().status);
            return false;
        });

    // More than two distinct statuses show the numbers changed; a single width shows the bar did
    // not resize with them.
    EXPECT_GT (statuses.size(), 2u);
    EXPECT_EQ (widths.size(), 1u);
    EXPECT_EQ (controller->state(), State::downloaded);
}
} // namespace hub
