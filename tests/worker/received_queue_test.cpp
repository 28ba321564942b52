#include "can/received_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CanMessage Numbered(std::uint32_t id) {
  CanMessage message;
  message.ID = id;
  return message;
}

std::vector<std::uint32_t> Ids(const std::vector<CanMessage>& messages) {
  std::vector<std::uint32_t> ids;
  for (const CanMessage& message : messages) ids.push_back(message.ID);
  return ids;
}

// One announcement stands for everything put in until the UI thread has taken
// it all, also when it takes the messages a slice at a time; the next message
// after that is announced again.
TEST(ReceivedQueue, AnnouncesOncePerTakingAndHandsOverInOrderInSlices) {
  int announcements = 0;
  ReceivedQueue queue([&] { ++announcements; }, 16);
  for (std::uint32_t id = 0; id < 7; ++id) queue.Put(Numbered(id));
  EXPECT_EQ(announcements, 1);

  std::vector<CanMessage> taken;
  EXPECT_TRUE(queue.TakeOldest(taken, 3));
  EXPECT_EQ(Ids(taken), (std::vector<std::uint32_t>{0, 1, 2}));
  queue.Put(Numbered(7));
  EXPECT_EQ(announcements, 1);  // still announced: the rest is taken later
  EXPECT_FALSE(queue.TakeOldest(taken, 10));
  EXPECT_EQ(Ids(taken), (std::vector<std::uint32_t>{3, 4, 5, 6, 7}));

  queue.Put(Numbered(8));
  EXPECT_EQ(announcements, 2);
  queue.TakeAll(taken);
  EXPECT_EQ(Ids(taken), (std::vector<std::uint32_t>{8}));
}

TEST(ReceivedQueue, HasRoomUntilCapacityMessagesWait) {
  ReceivedQueue queue([] {}, 2);
  EXPECT_TRUE(queue.HasRoom());
  queue.Put(Numbered(1));
  EXPECT_TRUE(queue.HasRoom());
  queue.Put(Numbered(2));
  EXPECT_FALSE(queue.HasRoom());
  std::vector<CanMessage> taken;
  EXPECT_FALSE(queue.TakeOldest(taken, 5));
  EXPECT_TRUE(queue.HasRoom());
}

}  // namespace
