/*
 * Keeps one observer with its context in the link state, so a new registration replaces the old,
 * and calls it directly within the reporting operation.
 */
#include "commvelmo/trace.h"

#include "commvelmo/state.h"

namespace velmo::comm {

void SetExchangeObserver(ExchangeObserver observer, void* context) {
  CommState& state = Comm();
  state.exchangeObserver = observer;
  state.exchangeObserverContext = observer != nullptr ? context : nullptr;
}

void ReportExchange(const RegisterExchange& exchange) {
  const CommState& state = Comm();
  if (state.exchangeObserver != nullptr) state.exchangeObserver(exchange, state.exchangeObserverContext);
}

}  // namespace velmo::comm
