#include "backends/port_modes.h"

#include <gtest/gtest.h>
#include <linux/parport.h>

namespace ppiterm {
namespace {

TEST(PortModes, OnlyHardwareEppCounts) {
  EXPECT_TRUE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_EPP));
  EXPECT_TRUE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_EPP | PARPORT_MODE_ECP));
  EXPECT_FALSE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_ECP));
}

TEST(PortModes, ReadAsTheKernelsProcFileShowsThem) {
  EXPECT_EQ(modesText(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE), "PCSPP,TRISTATE");
  EXPECT_EQ(modesText(PARPORT_MODE_DMA | PARPORT_MODE_ECP | PARPORT_MODE_EPP | PARPORT_MODE_COMPAT |
                      PARPORT_MODE_TRISTATE | PARPORT_MODE_PCSPP),
            "PCSPP,TRISTATE,COMPAT,EPP,ECP,DMA");
  EXPECT_EQ(modesText(0), "");
}

TEST(PortModes, TheProcFileOfTheDevice) {
  EXPECT_EQ(modesFile("/dev/parport0"), "/proc/sys/dev/parport/parport0/modes");
  EXPECT_EQ(modesFile("/dev/parport12"), "/proc/sys/dev/parport/parport12/modes");
  EXPECT_EQ(modesFile("/dev/printer-port"), "/proc/sys/dev/parport/*/modes");
  EXPECT_EQ(modesFile("/dev/parport"), "/proc/sys/dev/parport/*/modes");
  EXPECT_EQ(modesFile("/dev/parport0x"), "/proc/sys/dev/parport/*/modes");
}

}  // namespace
}  // namespace ppiterm
