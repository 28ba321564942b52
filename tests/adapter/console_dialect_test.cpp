#include "simulator/console_dialect.h"

#include <gtest/gtest.h>

#include "tests/adapter/frame_text.h"

namespace {

TEST(ConsoleDialect, TakesMessageLinesAsFramesAndAnswersNothing) {
  struct Row {
    const char* line;
    const char* frame;  // "" for none
  };
  for (const Row& row : {
           Row{"t1232aabb", "t1232AABB"},
           Row{"T1238", "T1238"},
           Row{"e0000012321122", "e0000012321122"},
           Row{"E000001234", "E000001234"},
           Row{"hello", ""},
           Row{"t12G0", ""},                    // does not convert
           Row{"t1239112233445566778899", ""},  // DLC 9: no frame of the bus
       }) {
    simulator::ConsoleDialect dialect;
    const auto reply = dialect.Take(row.line);
    EXPECT_EQ(reply.answer, "") << row.line;
    EXPECT_EQ(test::ConsoleLineOf(reply.frame), row.frame) << row.line;
    EXPECT_TRUE(dialect.FramesFlow()) << row.line;
  }
}

TEST(ConsoleDialect, WritesFramesAsTheConsolesLinesWithoutAStamp) {
  simulator::ConsoleDialect dialect;
  for (const char* line : {"t1232AABB", "T1238", "e0000012321122", "E000001234"}) {
    EXPECT_EQ(dialect.FrameLine(DecodeCanLine(line).message, std::chrono::milliseconds(1234)), line);
  }
}

}  // namespace
