/*
 * Keeps a running byte total, FBytes, beside an owning list of log entries. Add, Remove and
 * CopyFrom each adjust it by the Footprint of every entry they add or drop, and Clear resets it.
 */
#include "logging/LogMessages.h"

#include <algorithm>
#include <string>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"

std::mutex GLogCacheLock;

std::size_t TLogMessage::Footprint() const noexcept {
  const std::size_t characters = FLogMessage.size() + FApplicationVersion.size() + FApplicationName.size() +
                                 FLocation.size() + FExClassName.size();
  // Counts string lengths, not capacities. Take an entry whose message has 10 characters and whose
  // other texts are empty: it takes sizeof(TLogMessage) plus one pointer slot plus 20 bytes.
  return sizeof(TLogMessage) + sizeof(std::unique_ptr<TLogMessage>) + characters * sizeof(char16_t);
}

std::int32_t TLogMessages::Add(std::unique_ptr<TLogMessage> entry) {
  FBytes += entry->Footprint();
  FItems.push_back(std::move(entry));
  return Count() - 1;
}

std::int32_t TLogMessages::Remove(const TLogMessage* entry) {
  // Matches by address, so an equal but distinct entry is not removed.
  const auto found = std::find_if(FItems.begin(), FItems.end(), [entry](const auto& item) { return item.get() == entry; });
  if (found == FItems.end()) {
    return -1;
  }
  const auto index = static_cast<std::int32_t>(found - FItems.begin());
  FBytes -= (*found)->Footprint();
  FItems.erase(found);
  return index;
}

const TLogMessage& TLogMessages::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw EKolvexException(u"List index out of bounds (" + Utf8ToUtf16(std::to_string(index)) + u")");
  }
  return *FItems[static_cast<std::size_t>(index)];
}

void TLogMessages::CopyFrom(const TLogMessages* source) {
  if (source == nullptr) {
    return;
  }
  const std::size_t count = source->FItems.size();  // a list copied onto itself doubles once
  // Reserving first keeps each push_back in the loop from reallocating.
  FItems.reserve(FItems.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    FItems.push_back(std::make_unique<TLogMessage>(*source->FItems[i]));
    FBytes += FItems.back()->Footprint();
  }
}
