/*
 * Checks the text of the analytics events that the end and the loss of a level send to the given
 * sink.
 */
#include "sharing/LinkAnalyticsManager.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(LinkAnalytics, LevelEventsCarryLevelAndDifficultyAndAreDroppedUntilReady) {
    std::vector<std::string> sent;
    LinkAnalyticsManager::Stop();
    LinkAnalyticsManager::AddLevelBegin("Tren", 1, 1);  // not ready: dropped
    LinkAnalyticsManager::StartManager([&](const EventoAnalitico& e) { sent.push_back(e.ToText()); });
    // Each call sends two events: one with the details, and one with the level number in its own
    // name.
    LinkAnalyticsManager::AddLevelEnd("Tren", 3, 2, 4, 87.5f, 12345.0);
    LinkAnalyticsManager::AddLevelLose("Tren", 3, 2);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "level_end level_name=Tren NivelNum=Level_3 DifNum=Dif_2 Stars=4 Accuracy=87.500000 "
                        "Score=12345.000000",
                        "z_level_win_3", "LevelLost level_name=Tren NivelNum=Level_3 DifNum=Dif_2",
                        "z_level_lost_3"}));
    // The sink refers to the local vector, so it must not stay installed.
    LinkAnalyticsManager::Stop();
}

}  // namespace
}  // namespace rieles
