BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run run-lobby run-online run-online-faults run-relay-probes test bench clean

# run-online: N headless clients (1 to 32) against a local zor-server; FAULT=name plays one fault scenario.
N ?= 4
FAULT ?=

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/app/zor --headless --scene Match --until-finished --fixed-dt 0.0166667 --seconds 1800 --capture-dir $(BUILD_DIR)/run

run-lobby: build
	@BUILD_DIR=$(BUILD_DIR) bash scripts/run-lobby.sh

run-online: build
	@$(BUILD_DIR)/tools/online-run/online-run --build-dir $(BUILD_DIR) --clients $(N) $(if $(FAULT),--fault $(FAULT))

run-online-faults: build
	@for fault in kill-client kill-authority spoof malformed; do \
	  $(BUILD_DIR)/tools/online-run/online-run --build-dir $(BUILD_DIR) --clients $(N) --fault $$fault || exit 1; \
	done

# run-relay-probes: two clients through zor-server's local test relay, then two through its wss relay, read from their
# probe lines.
run-relay-probes: build
	@$(BUILD_DIR)/tools/relay-probes/relay-probes --build-dir $(BUILD_DIR)
	@$(BUILD_DIR)/tools/relay-probes/relay-probes --online --build-dir $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	@rm -rf $(BUILD_DIR)
