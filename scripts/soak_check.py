#!/usr/bin/env python3
"""Checks one process of scripts/soak: its report (see the README's --report), the documents it
left in the data directory, and the standing the previous process left (WORK/standing.json).

    soak_check.py play WORK NAME FIRST COUNT   NAME played games FIRST .. FIRST+COUNT-1
    soak_check.py readback WORK NAME           NAME only started and read the player back
    soak_check.py killed WORK NAME             NAME was killed at a random moment; prints the
                                               games it finished, as its saved profile counts them

A failure names the game (or the run) and what differed, and exits 1.
"""
import json
import plistlib
import sys

# The saved "u" keeps the profile's properties under their numbers.
SAVED_PROPERTIES = {1: "coins", 2: "candies", 3: "livesfree", 4: "livespaid", 5: "totalscore", 8: "gamesplayed"}
DOCUMENTS = ["u", "e", "se2"]
LOOP = ["Versioncheck", "title", "Prepare", "Loadinggame", "game", "Resultofgame"]


def load_documents(work, failures):
    docs = {}
    for name in DOCUMENTS:
        try:
            with open(f"{work}/data/{name}", "rb") as file:
                docs[name] = plistlib.load(file)
        except Exception as error:  # any reason a document does not load is the finding
            failures.append(f"document {name} does not load: {error}")
    return docs


def check_saved(docs, profile, failures):
    """The saved profile says what the running game said at its end."""
    if "u" not in docs:
        return
    saved = {int(k): v for k, v in docs["u"].get("p", {}).items()}
    for key, name in SAVED_PROPERTIES.items():
        if saved.get(key) != profile[name]:
            failures.append(f"saved {name} {saved.get(key)} is not the game's {profile[name]}")


def check_ledger(report, previous, games, first, failures):
    """Coins: the run began where the last one ended, every change adds up to the end, each play's
    items were charged and its earnings credited once, and nothing else took coins away."""
    ledger = report["coins"]
    changes = ledger["changes"]
    end = report["profile"]["coins"]
    if previous is not None and ledger["start"] != previous["coins"]:
        failures.append(f"the run began with {ledger['start']} coins, the last one ended with {previous['coins']}")
    total = ledger["start"] + sum(change["by"] for change in changes)
    if total != end:
        failures.append(f"{ledger['start']} coins and the changes {[c['by'] for c in changes]} make {total}, not the {end} the run ended with")
    prizes = 0
    charges = [index for index, change in enumerate(changes) if change["by"] < 0]
    matched = set()
    at = 0
    for number, game in enumerate(games, first):
        spent, earned = game["coins_spent"], game["coins_earned"]
        if spent > 0:
            charge = next((i for i in charges if i >= at and i not in matched), None)
            if charge is None or -changes[charge]["by"] != spent:
                failures.append(f"game {number}: its items cost {spent} coins, but the charge was "
                                f"{-changes[charge]['by'] if charge is not None else 'never made'}")
            else:
                matched.add(charge)
                at = charge + 1
        if earned > 0:
            credit = next((i for i in range(at, len(changes))
                           if changes[i]["scene"] == "game" and changes[i]["by"] == earned), None)
            if credit is None:
                failures.append(f"game {number}: it earned {earned} coins, but no such credit was made on the stage")
            else:
                matched.add(credit)
                at = credit + 1
    for index, change in enumerate(changes):
        if index in matched:
            continue
        if change["by"] < 0:
            failures.append(f"{-change['by']} coins went in the {change['scene']} scene for no play's items")
        else:
            prizes += change["by"]
    return prizes


def check_play(work, name, first, count, previous):
    failures = []
    report = json.load(open(f"{work}/{name}.json"))
    games = report["games"]
    last = first + count - 1
    if len(games) != count:
        failures.append(f"{count} games expected, {len(games)} ended in {report['frames']} frames")
    scenes = report["scenes"]
    for scene in LOOP:
        if scene not in scenes:
            failures.append(f"the loop never entered {scene}: {scenes}")
    if scenes.count("Resultofgame") != count:
        failures.append(f"{count} receipts expected, {scenes.count('Resultofgame')} shown")
    for number, game in enumerate(games, first):
        if game["states"][-1] != "State_ended":
            failures.append(f"game {number} did not end: {game['states']}")
        for key in ["coins_earned", "coins_spent", "final_score"]:
            if game[key] < 0:
                failures.append(f"game {number}: negative {key} {game[key]}")

    profile = report["profile"]
    played_before = previous["gamesplayed"] if previous else 0
    if profile["gamesplayed"] != played_before + len(games):
        failures.append(f"games played went from {played_before} to {profile['gamesplayed']} over {len(games)} games")
    # Each play adds a tenth of its final score to the total.
    score_before = previous["totalscore"] if previous else 0
    added = sum(game["final_score"] // 10 for game in games)
    if profile["totalscore"] != score_before + added:
        failures.append(f"total score went from {score_before} to {profile['totalscore']}, the plays added {added}")
    for key in ["coins", "candies", "livesfree", "livespaid"]:
        if profile[key] < 0:
            failures.append(f"negative {key}: {profile[key]}")
    prizes = check_ledger(report, previous, games, first, failures)
    check_saved(load_documents(work, failures), profile, failures)

    where = f"game {first}" if count == 1 else f"games {first}-{last}"
    if failures:
        print("\n".join(f"FAIL: {name} ({where}): {failure}" for failure in failures))
        return 1
    earned = sum(game["coins_earned"] for game in games)
    spent = sum(game["coins_spent"] for game in games)
    print(f"ok   {name} ({where}): {profile['gamesplayed']} played, coins {report['coins']['start']} "
          f"+ {earned} earned - {spent} spent + {prizes} prizes = {profile['coins']}")
    json.dump(profile, open(f"{work}/standing.json", "w"))
    return 0


def check_readback(work, name, previous):
    """A run that plays nothing finds the player exactly where the last play left them; only
    prizes it was given (a new day's login bonus) and lives that came back over time differ."""
    failures = []
    report = json.load(open(f"{work}/{name}.json"))
    profile = report["profile"]
    if report["games"]:
        failures.append(f"it played {len(report['games'])} games")
    for key in ["gamesplayed", "totalscore"]:
        if profile[key] != previous[key]:
            failures.append(f"{key} read back as {profile[key]}, left at {previous[key]}")
    check_ledger(report, previous, [], 0, failures)
    check_saved(load_documents(work, failures), profile, failures)
    if failures:
        print("\n".join(f"FAIL: {name}: {failure}" for failure in failures))
        return 1
    print(f"ok   {name}: the player read back as the last game left them")
    return 0


def check_killed(work, name, previous):
    """A process killed at any moment leaves whole documents, and a profile that only went
    forward from where the last process left it. What it holds becomes the standing the next
    process must start from: its coins ledger must begin with exactly these coins."""
    failures = []
    docs = load_documents(work, failures)
    saved = {int(k): v for k, v in docs.get("u", {}).get("p", {}).items()}
    standing = {name_: saved.get(key, 0) for key, name_ in SAVED_PROPERTIES.items()}
    before = previous or {"gamesplayed": 0, "totalscore": 0}
    for key in ["gamesplayed", "totalscore"]:
        if standing[key] < before[key]:
            failures.append(f"saved {key} {standing[key]} is below the {before[key]} the last process left")
    for key in ["coins", "candies", "livesfree", "livespaid"]:
        if standing[key] < 0:
            failures.append(f"negative {key}: {standing[key]}")
    if failures:
        print("\n".join(f"FAIL: {name} (killed): {failure}" for failure in failures), file=sys.stderr)
        return 1
    finished = standing["gamesplayed"] - before["gamesplayed"]
    print(f"ok   {name} (killed): {finished} games finished and saved, coins {standing['coins']}", file=sys.stderr)
    json.dump(standing, open(f"{work}/standing.json", "w"))
    print(finished)
    return 0


def main(argv):
    mode, work, name = argv[1:4]
    try:
        previous = json.load(open(f"{work}/standing.json"))
    except FileNotFoundError:
        previous = None
    if mode == "play":
        return check_play(work, name, int(argv[4]), int(argv[5]), previous)
    if mode == "killed":
        return check_killed(work, name, previous)
    return check_readback(work, name, previous)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
