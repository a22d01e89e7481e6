// The formats left out of this build. FreeImage numbers its formats in the
// order it registers their plugins, so each left-out one still registers its
// name, with no way to recognise, load or save a file: every other format then
// keeps the number FreeImage.h gives it, and a file of a left-out kind is
// simply of no known type.
#include "FreeImage.h"
#include "Plugin.h"

#define MORVEX_LEFT_OUT_FORMAT(init, name)                      \
  static const char* DLL_CALLCONV init##Name() { return name; } \
  void DLL_CALLCONV init(Plugin* plugin, int) { plugin->format_proc = init##Name; }

MORVEX_LEFT_OUT_FORMAT(InitCUT, "CUT")
MORVEX_LEFT_OUT_FORMAT(InitDDS, "DDS")
MORVEX_LEFT_OUT_FORMAT(InitEXR, "EXR")
MORVEX_LEFT_OUT_FORMAT(InitG3, "G3")
MORVEX_LEFT_OUT_FORMAT(InitHDR, "HDR")
MORVEX_LEFT_OUT_FORMAT(InitICO, "ICO")
MORVEX_LEFT_OUT_FORMAT(InitIFF, "IFF")
MORVEX_LEFT_OUT_FORMAT(InitJ2K, "J2K")
MORVEX_LEFT_OUT_FORMAT(InitJNG, "JNG")
MORVEX_LEFT_OUT_FORMAT(InitJP2, "JP2")
MORVEX_LEFT_OUT_FORMAT(InitJXR, "JPEG-XR")
MORVEX_LEFT_OUT_FORMAT(InitKOALA, "KOALA")
MORVEX_LEFT_OUT_FORMAT(InitMNG, "MNG")
MORVEX_LEFT_OUT_FORMAT(InitPCD, "PCD")
MORVEX_LEFT_OUT_FORMAT(InitPFM, "PFM")
MORVEX_LEFT_OUT_FORMAT(InitPICT, "PICT")
MORVEX_LEFT_OUT_FORMAT(InitPSD, "PSD")
MORVEX_LEFT_OUT_FORMAT(InitRAS, "RAS")
MORVEX_LEFT_OUT_FORMAT(InitRAW, "RAW")
MORVEX_LEFT_OUT_FORMAT(InitSGI, "SGI")
MORVEX_LEFT_OUT_FORMAT(InitTIFF, "TIFF")
MORVEX_LEFT_OUT_FORMAT(InitWBMP, "WBMP")
MORVEX_LEFT_OUT_FORMAT(InitWEBP, "WebP")
MORVEX_LEFT_OUT_FORMAT(InitXBM, "XBM")
MORVEX_LEFT_OUT_FORMAT(InitXPM, "XPM")

// The six PNM variants get their names where they are registered.
void DLL_CALLCONV InitPNM(Plugin*, int) {}
