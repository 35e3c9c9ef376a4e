#include "core/Switches.h"

namespace glyphmint {

void chkM_Click(const SwitchSet& switches) {
  // The value is read once: the nested mark rule changes the master while the loop runs.
  const std::int16_t v = switches.chkM->Value();
  if (v != kCleared && v != kChecked) return;
  for (CharSwitch* mark : switches.chkMD) mark->SetValue(v);
}

void chkMD_Click(const SwitchSet& switches, int /*index*/) {
  int checked = 0;
  for (const CharSwitch* mark : switches.chkMD) {
    if (mark->Value() == kChecked) ++checked;
  }
  if (checked == 0) {
    switches.chkM->SetValue(kCleared);
  } else if (checked == static_cast<int>(switches.chkMD.size())) {
    switches.chkM->SetValue(kChecked);
  } else {
    switches.chkM->SetValue(kMixed);
  }
}

void WireClickRules(const SwitchSet& switches) {
  // The rules capture the set by value: it is a handful of pointers to switches that
  // outlive the rules they carry.
  switches.chkM->SetClickRule([switches] { chkM_Click(switches); });
  for (int i = 0; i < kMarkCount; ++i) {
    switches.chkMD[static_cast<std::size_t>(i)]->SetClickRule([switches, i] { chkMD_Click(switches, i); });
  }
}

bool AnyClassChecked(const SwitchSet& switches) {
  const std::int16_t u = switches.chkU->Value();
  const std::int16_t l = switches.chkL->Value();
  const std::int16_t n = switches.chkN->Value();
  const std::int16_t m = switches.chkM->Value();
  return !(u == 0 && l == 0 && n == 0 && m == 0);
}

}  // namespace glyphmint
