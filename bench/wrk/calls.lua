-- wrk script for bench/backend-load.sh. CALL (top8 | around | update) picks the request; every
-- connection sends as its own player's session, tickets and ids read from BENCH_DIR.
local call = os.getenv("CALL") or "top8"
local dir = os.getenv("BENCH_DIR")

local function lines(path)
  local t = {}
  for l in io.lines(path) do t[#t + 1] = l end
  return t
end

local tickets = lines(dir .. "/tickets.txt")
local players = lines(dir .. "/players.txt")
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("tid", counter)
end

function init(args)
  n = 0
  ticket = tickets[(tid * 97) % #tickets + 1]
  math.randomseed(tid * 7919)
end

function request()
  n = n + 1
  local headers = { ["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. ticket }
  local body
  if call == "top8" then
    body = '{"statisticName":"Map1_Puntuation","maxResultsCount":8}'
    return wrk.format("POST", "/v1/leaderboard", headers, body)
  elseif call == "around" then
    local id = players[math.random(#players)]
    body = '{"statisticName":"Map1_Puntuation","maxResultsCount":1,"playerId":"' .. id .. '"}'
    return wrk.format("POST", "/v1/leaderboard/around-player", headers, body)
  else
    -- The game's main save batch: ten keys. A connection's ticket is one player; wrk opens
    -- several connections per thread, so pick a ticket per request to spread the players.
    headers["Authorization"] = "Bearer " .. tickets[math.random(#tickets)]
    body = '{"data":{"Monedas":"' .. n .. '","RamaB":"1","RamaE":"2","RamaL":"0","RamaR":"1",' ..
           '"RamaEs":"0","RamaV":"3","RamaBom":"0","GradoMulti":"1","CantiMulti":"' .. tid .. '"}}'
    return wrk.format("POST", "/v1/user-data/update", headers, body)
  end
end

function done(summary, latency, requests)
  io.write(string.format("CALL=%s requests=%d rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f timeouts=%d errors=%d non200=%d\n",
    call, summary.requests, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    summary.errors.timeout, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status,
    summary.errors.status))
end
