// Memory, string helpers and assertion.
