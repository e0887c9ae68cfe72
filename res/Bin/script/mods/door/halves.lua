-- The door's kinds: closed and open, lower and upper half.
return {
    lower = 1000, upper = 1001,
    open_lower = 1002, open_upper = 1003,
}
