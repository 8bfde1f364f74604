// The byte entry of an output port, entry by entry: what it writes to the bus.
#include <gtest/gtest.h>

#include "bus/epp_bus.h"
#include "console/console.h"
#include "screens/screens.h"
#include "support/byte_entry_cases.h"
#include "support/headless_terminal.h"
#include "support/hex_byte.h"
#include "support/recording_port.h"

namespace ppiterm {
namespace {

TEST(ByteEntry, EachFormIsWrittenOrRefusedAsTheTableSays) {
  for (const ByteEntryCase& c : kByteEntryCases) {
    SCOPED_TRACE(std::string(c.entry));
    HeadlessTerminal terminal;
    Console console(terminal);
    BoardState board;
    RecordingPort port;
    EppBus bus(port);
    AppContext app{board, console, bus};
    terminal.type(c.entry);
    terminal.type("\r");
    // A refused entry is asked for again: Q then leaves it.
    if (!c.byte) terminal.type("q\r");

    ASSERT_NO_THROW(TransferScreen::writeOutputPort(app, 3))
        << "the entry was not taken as the table says";
    EXPECT_EQ(terminal.pendingKeys(), 0u);
    if (c.byte) {
      EXPECT_EQ(port.log(), (std::vector<std::string>{
                                "W 37B EA", "W 37C " + hexByte(static_cast<unsigned>(*c.byte))}));
      EXPECT_EQ(terminal.bells(), 0);
    } else {
      EXPECT_EQ(port.log(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace ppiterm
