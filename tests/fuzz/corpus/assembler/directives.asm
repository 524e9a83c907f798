.resource T = <0,3>
.resource T assign a,b
.resource T - [3]
.resource T + 2
.local _x
.public a
.global a
.vector 3 = 0xFE0010
.section data
v: .data.w 0
.section code
mov a,[v]
jmp later
later: cbne r0,#1,later
